// The card's driver as the processes of the PC share it: started on first use, each call made
// under the PC-wide lock on the card's state, with what another process changed read first.
#ifndef WIN32_DRIVER_SESSION_HPP
#define WIN32_DRIVER_SESSION_HPP

#include "win32_base.h"

#include <cstdint>
#include <functional>

struct win32_device_path;

namespace win32 {

// Runs call with the driver started, the card brought up to date with the PC's card state and
// the driver settled on it (a card put in or taken out meanwhile is configured or forgotten, its
// disk found or removed), settles it again and saves what the call changed. false with the last
// error when the driver cannot start or the state cannot be used.
bool with_driver(const std::function<void()>& call);

// The path down to the driver, inside a call of with_driver (or on a handle it opened).
const win32_device_path& driver_path();

// Closes a handle of the driver's gateway; at exit, once the driver is gone, there is nothing to
// close.
void close_driver_handle(void* handle);

// The Win32 error of a request status: a status the driver defines itself (customer bit set)
// unchanged, a known system status as its error.
DWORD error_of(int32_t status);

} // namespace win32

#endif
