#include "driver_unload.hpp"

#include <wdm_host.h>
#include <wdm_sim.h>

namespace win32 {

void unload_driver() {
    wdm_host_stop();
    wdm_kernel_reset(); // ends the interrupt thread, which outlives the driver otherwise
}

} // namespace win32
