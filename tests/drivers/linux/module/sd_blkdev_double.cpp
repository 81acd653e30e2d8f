// Stand-ins for the units of the microSD path that the PCI binding calls: they record the calls.
#include "sd_blkdev_double.hpp"

extern "C" {
#include "tvrl_blkdev.h"
#include "tvrl_sd_master.h"
}

namespace sd_double {
std::vector<uint16_t> irq_calls;
int revalidations = 0;
int cleanups = 0;

void reset() {
    irq_calls.clear();
    revalidations = 0;
    cleanups = 0;
}
} // namespace sd_double

extern "C" void tvrl_sd_master_irq_handler(u16 pending) {
    sd_double::irq_calls.push_back(pending);
}

extern "C" void tvrl_revalidate_blkdev(void) {
    ++sd_double::revalidations;
}

extern "C" void tvrl_blkdev_cleanup(void) {
    ++sd_double::cleanups;
}
