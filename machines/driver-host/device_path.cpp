// The driver host as the path under the Win32 device calls: a program that links it reaches the
// tavrel driver on the kernel stand-in through CreateFileA and DeviceIoControl.
#include "win32_device_path.h"

#include "wdm_host.h"
#include "wdm_sim.h"

namespace {

void stop() {
    wdm_host_stop();
    wdm_kernel_reset(); // ends the interrupt thread, which outlives the driver otherwise
}

const win32_device_path driver_path = {
    wdm_host_start,
    stop,
    wdm_host_settle,
    wdm_host_open,
    wdm_host_open_disk,
    wdm_host_close,
    wdm_host_device_io_control,
    wdm_host_disk_length,
    wdm_host_disk_read,
    wdm_host_disk_write,
};

} // namespace

// Named in the library's link options, so that every program that links the library keeps this
// unit and with it the path set before main.
extern "C" const bool win32_driver_host_path_set = (win32_set_device_path(&driver_path), true);
