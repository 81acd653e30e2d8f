// The module loaded into the kernel stand-in over the card model, as a program and a test see
// it: the card plugged into the PCI bus, the module's load and unload, user buffers, files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card_model.h"
#include "card_state.hpp"
#include "lsim/user_buffer.hpp"
#include "vclock.h"

extern "C" {
#include <linux/fs.h>

#include "lsim/irq_host.h"
#include "lsim/module_host.h"
#include "lsim/pci_host.h"
#include "lsim/printk_log.h"
#include "lsim/signal.h"
#include "lsim/sim_faults.h"
#include "lsim/vfs_host.h"
#include "tvrl_main.h"
}
// The kernel's task macro; tests name the card's current user instead.
#undef current

// Memory of the simulated process.
using UserBuf = lsim::UserBuffer;

// Lines the kernel log holds, as "level text".
inline std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    for (size_t i = 0; i < lsim_printk_count(); ++i)
        lines.push_back(std::to_string(lsim_printk_level(i)) + " " + lsim_printk_text(i));
    return lines;
}

class ModuleTest : public ::testing::Test {
public:
    void SetUp() override {
        vclock_reset();
        lsim_reset_faults();
        lsim_set_signal_pending(0);
        lsim_printk_clear();
        EXPECT_EQ(lsim_set_module_param("no_sd_dma", "0"), 0);
        EXPECT_EQ(lsim_set_module_param("no_sd_hs", "0"), 0);
        card_ = card_create();
        dev_ = nullptr;
        lsim_pci_default_config(&cfg_, TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID);
    }

    void TearDown() override {
        unload();
        lsim_pci_remove_all();
        card_destroy(card_);
        lsim_set_signal_pending(0);
    }

    pci_dev* plug() {
        dev_ = lsim_pci_add_card(card_, &cfg_);
        return dev_;
    }

    // Plugs the card and loads the module: probe runs. The probe's result.
    int load() {
        if (!dev_)
            plug();
        EXPECT_EQ(lsim_module_init(), 0);
        loaded_ = true;
        return lsim_pci_probe_result(dev_);
    }

    void unload() {
        if (loaded_)
            lsim_module_exit();
        loaded_ = false;
    }

    card_model::Firmware& firmware() { return card_model::firmware(card_); }

    struct card* card_ = nullptr;
    pci_dev* dev_ = nullptr;
    lsim_pci_card_config cfg_{};
    bool loaded_ = false;
};

// A file of the module, closed at the end of its scope.
class OpenFile {
public:
    OpenFile(const char* path, unsigned int flags = 0) { result_ = lsim_open(path, flags, &f_); }
    ~OpenFile() {
        if (result_ == 0)
            lsim_close(f_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int result() const { return result_; }
    file* get() { return f_; }
    long ioctl(unsigned int cmd, unsigned long arg) { return lsim_ioctl(f_, cmd, arg); }
    long ioctl(unsigned int cmd, UserBuf& buf) { return lsim_ioctl(f_, cmd, buf.arg()); }
    ssize_t read(UserBuf& buf, size_t n) { return lsim_read(f_, buf.user(), n); }

private:
    file* f_ = nullptr;
    int result_ = -1;
};
