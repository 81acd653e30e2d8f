// The simulated Linux PC's kernel with the card plugged into its PCI bus and the module loaded,
// for as long as the object lives: the kernel ran the module's init, which probed the card.
#pragma once

#include <ostream>
#include <string>

struct card;
struct pci_dev;

namespace linux_pc {

class LoadedModule {
public:
    // Plugs the card in and loads the module (insmod), writing the kernel's log lines to log.
    LoadedModule(struct card* card, std::ostream& log);
    // Removes the module (rmmod) and unplugs the card, writing the kernel's log lines.
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The result of the module's init and of the card's probe: 0 when the card is bound.
    int init_result() const { return init_result_; }
    int probe_result() const;

private:
    std::ostream& log_;
    struct pci_dev* dev_ = nullptr;
    int init_result_ = 0;
};

// Writes the kernel log lines that came since the last call, as "<level>text", and forgets them.
void write_kernel_log(std::ostream& out);
// Waits until the work the module's load started has run (a card in the slot has its disk, as
// udev settles), and writes the kernel's lines.
void settle(std::ostream& log);

} // namespace linux_pc
