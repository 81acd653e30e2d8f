// Unloading the card's driver from the simulated kernel. Apart from the device unit because the
// kernel's headers and the Win32 headers each define the Windows types of their own side.
#ifndef WIN32_DRIVER_UNLOAD_HPP
#define WIN32_DRIVER_UNLOAD_HPP

namespace win32 {

// Unloads the driver and ends the kernel's threads.
void unload_driver();

} // namespace win32

#endif
