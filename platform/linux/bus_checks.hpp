// The checks a driver's port and memory accesses pass before they reach the buses: a PCI
// function's BAR is used only once the function is enabled and only inside a region the driver
// requested.
#pragma once

#include <cstdint>

namespace lsim {

enum class bus { ports, memory };

// Stops the test when the access at address breaks either rule; call names the accessor.
void check_bar_access(bus kind, uint64_t address, unsigned width, const char* call);

} // namespace lsim
