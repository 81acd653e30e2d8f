// Stand-ins for the block device of the microSD path that the PCI binding calls: they record the
// calls.
#include "sd_blkdev_double.hpp"

extern "C" {
#include "tvrl_blkdev.h"
}

namespace sd_double {
int revalidations = 0;
int cleanups = 0;

void reset() {
    revalidations = 0;
    cleanups = 0;
}
} // namespace sd_double

extern "C" void tvrl_revalidate_blkdev(void) {
    ++sd_double::revalidations;
}

extern "C" void tvrl_blkdev_cleanup(void) {
    ++sd_double::cleanups;
}
