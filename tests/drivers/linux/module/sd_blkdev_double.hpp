// What the PCI binding asked of the microSD block device.
#pragma once

#include <cstdint>
#include <vector>

namespace sd_double {
extern int revalidations; // card-change callbacks
extern int cleanups;      // block-device teardowns
void reset();
} // namespace sd_double
