// The card's control device: the Windows driver runs on the simulated kernel inside this process,
// bound to the PC's card. The card's state is shared by every process of the PC: each request
// holds the lock on it, reads what another process changed since, runs and saves what it changed.
#include "driver_session.hpp"
#include "objects.hpp"
#include "pc.hpp"
#include "win32_device.h"
#include "win32_device_path.h"

#include <card_model.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace win32 {
namespace {

constexpr int32_t status_buffer_overflow = static_cast<int32_t>(0x80000005u);

// The machine's path down to the driver; none while no machine has set it.
std::atomic<const win32_device_path*> device_path{nullptr};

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
// The driver settles on the state first (a card another process put in or took out is
// configured or forgotten, its disk found or removed by the PnP manager) and again after fn, so
// that what fn set going (a configuration after the start) is done before the state is saved.
template <class Fn> bool with_card_state(struct card* card, Fn fn) {
    auto settled = [&] {
        driver_path().settle();
        fn();
        driver_path().settle();
    };
    auto call = [](void* context) { (*static_cast<decltype(settled)*>(context))(); };
    return card_use_state(card, pc().card_dir().c_str(), call, &settled) == 0;
}

// Set once the driver is unloaded at exit: handles still open then have nothing left to close.
std::atomic<bool> driver_stopped{false};

void stop_driver() {
    driver_stopped = true;
    driver_path().stop();
}

// Starts the driver on the first open; false with the last error when it cannot.
bool start_driver(Session& s) {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.started)
        return true;
    if (!device_path) {
        // No driver is installed on this PC: there is no device to open.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!s.card)
        s.card = card_create();
    // The start's own changes to the card are kept when they can be; the driver runs either way.
    int status = -1;
    bool ran = false;
    with_card_state(s.card, [&] {
        ran = true;
        status = driver_path().start(s.card);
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
    ~Device() override { close_driver_handle(handle); }
    void* handle;
};

const struct {
    uint32_t status;
    DWORD error;
} status_errors[] = {
    {0xC0000023u, ERROR_INSUFFICIENT_BUFFER},
    {0xC00000BBu, ERROR_NOT_SUPPORTED},
    {0xC0000010u, ERROR_INVALID_FUNCTION},
    {0xC000000Du, ERROR_INVALID_PARAMETER},
    {0xC0000056u, ERROR_ACCESS_DENIED},
    {0xC0000022u, ERROR_ACCESS_DENIED},
    {0xC000009Au, ERROR_NO_SYSTEM_RESOURCES},
    {0xC00000A3u, ERROR_NOT_READY},
    {0xC0000185u, ERROR_IO_DEVICE},
    {0xC0000001u, ERROR_GEN_FAILURE},
    {0x80000005u, ERROR_MORE_DATA},
    {0xC0000013u, ERROR_NOT_READY},
    {0xC00000A2u, ERROR_WRITE_PROTECT},
    {0xC0000015u, ERROR_SECTOR_NOT_FOUND},
    {0xC000009Cu, ERROR_CRC},
    {0xC00000B5u, ERROR_SEM_TIMEOUT},
    {0xC0000184u, ERROR_BAD_COMMAND},
    {0xC000000Eu, ERROR_FILE_NOT_FOUND},
};

} // namespace

const win32_device_path& driver_path() {
    return *device_path;
}

DWORD error_of(int32_t status) {
    const auto value = static_cast<uint32_t>(status);
    if (value & 0x20000000u)
        return value;
    for (const auto& entry : status_errors)
        if (entry.status == value)
            return entry.error;
    return ERROR_MR_MID_NOT_FOUND;
}

void close_driver_handle(void* handle) {
    if (!driver_stopped)
        driver_path().close(handle);
}

bool with_driver(const std::function<void()>& call) {
    Session& s = session();
    if (!start_driver(s))
        return false;
    std::lock_guard<std::mutex> hold(s.lock);
    if (!with_card_state(s.card, call)) {
        SetLastError(ERROR_IO_DEVICE);
        return false;
    }
    return true;
}

HANDLE open_device(const std::string& name) {
    Session& s = session();
    if (!pc().config().card_installed) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!start_driver(s))
        return INVALID_HANDLE_VALUE;
    void* handle = driver_path().open(name.c_str());
    if (!handle) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return add_handle(std::make_shared<Device>(handle));
}

} // namespace win32

using namespace win32;

extern "C" void win32_set_device_path(const win32_device_path* path) {
    device_path = path;
}

extern "C" BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size,
                                       LPVOID out, DWORD out_size, LPDWORD bytes_returned,
                                       LPOVERLAPPED overlapped) {
    if (bytes_returned)
        *bytes_returned = 0;
    if (auto drive = std::dynamic_pointer_cast<Drive>(find_handle(device))) {
        DWORD returned = 0;
        if (overlapped) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const bool ok = drive->control(code, in, in_size, out, out_size, returned);
        if (bytes_returned)
            *bytes_returned = returned;
        return ok ? TRUE : FALSE;
    }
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
            status = driver_path().device_io_control(opened->handle, code, in, in_size, out,
                                                     out_size, &information);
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
