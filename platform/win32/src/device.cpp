// The card's control device: the Windows driver runs on the simulated kernel inside this process,
// bound to the PC's card. The card's state is shared by every process of the PC: each request
// holds the lock on it, reads what another process changed since, runs and saves what it changed.
#include "driver_unload.hpp"
#include "objects.hpp"
#include "pc.hpp"
#include "win32_device.h"

#include <card_model.h>
#include <wdm_host.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace win32 {
namespace {

constexpr int32_t status_buffer_overflow = static_cast<int32_t>(0x80000005u);

// The driver and its card, loaded once for the life of the process.
struct Session {
    std::mutex lock;
    struct card* card = nullptr;
    bool started = false;
};

Session& session() {
    static Session s;
    return s;
}

// Runs fn on the card brought up to date with the PC's card state, under the PC-wide lock on
// that state, and saves what fn changed; false when the state could not be read or written.
template <class Fn> bool with_card_state(struct card* card, Fn fn) {
    auto call = [](void* context) { (*static_cast<Fn*>(context))(); };
    return card_use_state(card, pc().card_dir().c_str(), call, &fn) == 0;
}

// Set once the driver is unloaded at exit: handles still open then have nothing left to close.
std::atomic<bool> driver_stopped{false};

void stop_driver() {
    driver_stopped = true;
    unload_driver();
}

// Starts the driver on the first open; false with the last error when it cannot.
bool start_driver(Session& s) {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.started)
        return true;
    if (!s.card)
        s.card = card_create();
    // The start's own changes to the card are kept when they can be; the driver runs either way.
    int status = -1;
    bool ran = false;
    with_card_state(s.card, [&] {
        ran = true;
        status = wdm_host_start(s.card);
    });
    if (!ran) {
        SetLastError(ERROR_IO_DEVICE);
        return false;
    }
    if (status != 0) {
        // The driver did not create its device: there is nothing to open.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    s.started = true;
    // The driver's threads end before the process does, else its exit waits on them.
    std::atexit(stop_driver);
    return true;
}

struct Device : Object {
    explicit Device(void* handle) : handle(handle) {}
    ~Device() override {
        if (!driver_stopped)
            wdm_host_close(handle);
    }
    void* handle;
};

const struct {
    uint32_t status;
    DWORD error;
} status_errors[] = {
    {0xC0000023u, ERROR_INSUFFICIENT_BUFFER}, {0xC00000BBu, ERROR_NOT_SUPPORTED},
    {0xC0000010u, ERROR_INVALID_FUNCTION},    {0xC000000Du, ERROR_INVALID_PARAMETER},
    {0xC0000056u, ERROR_ACCESS_DENIED},       {0xC0000022u, ERROR_ACCESS_DENIED},
    {0xC000009Au, ERROR_NO_SYSTEM_RESOURCES}, {0xC00000A3u, ERROR_NOT_READY},
    {0xC0000185u, ERROR_IO_DEVICE},           {0xC0000001u, ERROR_GEN_FAILURE},
    {0x80000005u, ERROR_MORE_DATA},
};

// A status the driver defines itself (customer bit set) reaches the program unchanged.
DWORD error_of(int32_t status) {
    const auto value = static_cast<uint32_t>(status);
    if (value & 0x20000000u)
        return value;
    for (const auto& entry : status_errors)
        if (entry.status == value)
            return entry.error;
    return ERROR_MR_MID_NOT_FOUND;
}

} // namespace

HANDLE open_device(const std::string& name) {
    Session& s = session();
    if (!pc().config().card_installed) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!start_driver(s))
        return INVALID_HANDLE_VALUE;
    void* handle = wdm_host_open(name.c_str());
    if (!handle) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return add_handle(std::make_shared<Device>(handle));
}

} // namespace win32

using namespace win32;

extern "C" BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size,
                                       LPVOID out, DWORD out_size, LPDWORD bytes_returned,
                                       LPOVERLAPPED overlapped) {
    if (bytes_returned)
        *bytes_returned = 0;
    auto opened = handle_of<Device>(device);
    if (!opened)
        return FALSE;
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call_fails("DeviceIoControl"))
        return FALSE;
    Session& s = session();
    std::lock_guard<std::mutex> hold(s.lock);
    uint32_t information = 0;
    int32_t status = 0;
    if (!with_card_state(s.card, [&] {
            status = wdm_host_device_io_control(opened->handle, code, in, in_size, out, out_size,
                                                &information);
        })) {
        SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    if (status >= 0) {
        if (bytes_returned)
            *bytes_returned = information;
        return TRUE;
    }
    if (status == status_buffer_overflow && bytes_returned)
        *bytes_returned = information;
    SetLastError(error_of(status));
    return FALSE;
}
