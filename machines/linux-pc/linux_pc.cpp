/*
 * Drives the simulated kernel for the PC. The LoadedModule constructor adds the card to the PCI
 * bus and runs the module's init. The destructor runs the module's exit only if init returned 0,
 * then removes every card. Each step drains the kernel log to the stream, and settle flushes all
 * queued work before draining it.
 */
#include "linux_pc.hpp"

extern "C" {
#include "lsim/module_host.h"
#include "lsim/pci_host.h"
#include "lsim/printk_log.h"
#include "lsim/work_host.h"
#include "tvrl_tpm.h"
}

namespace linux_pc {

void write_kernel_log(std::ostream& out) {
    for (size_t i = 0; i < lsim_printk_count(); ++i)
        out << '<' << lsim_printk_level(i) << '>' << lsim_printk_text(i) << '\n';
    lsim_printk_clear();
}

void settle(std::ostream& log) {
    lsim_flush_all_work();
    write_kernel_log(log);
}

LoadedModule::LoadedModule(struct card* card, std::ostream& log) : log_(log) {
    lsim_pci_card_config cfg;
    lsim_pci_default_config(&cfg, TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID);
    dev_ = lsim_pci_add_card(card, &cfg);
    init_result_ = lsim_module_init();
    write_kernel_log(log_);
}

LoadedModule::~LoadedModule() {
    if (init_result_ == 0)
        lsim_module_exit();
    lsim_pci_remove_all();
    write_kernel_log(log_);
}

int LoadedModule::probe_result() const {
    return lsim_pci_probe_result(dev_);
}

} // namespace linux_pc
