// What the PCI binding asked of the microSD path.
#pragma once

#include <cstdint>
#include <vector>

namespace sd_double {
extern std::vector<uint16_t> irq_calls; // pending bits of each call of the SD interrupt work
extern int revalidations;               // card-change callbacks
extern int cleanups;                    // block-device teardowns
void reset();
} // namespace sd_double
