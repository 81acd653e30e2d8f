// The card's control device: the Windows driver runs on the simulated kernel inside this process,
// bound to the PC's card. The card's state is shared by every process of the PC: each request
// holds the lock on it, loads it, runs and saves it.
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

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace win32 {
namespace {

constexpr int32_t status_buffer_overflow = static_cast<int32_t>(0x80000005u);

// Holds the PC-wide lock on the card's state, and this process's lock on its card object.
class CardStateLock {
public:
    explicit CardStateLock(std::mutex& process_lock) : hold_(process_lock) {
        const std::string path = pc().card_dir() + "/.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CardStateLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CardStateLock(const CardStateLock&) = delete;
    CardStateLock& operator=(const CardStateLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    std::lock_guard<std::mutex> hold_;
    int fd_ = -1;
};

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

bool load_card(struct card* card) {
    return card_load_state(card, pc().card_dir().c_str()) == 0;
}

bool save_card(const struct card* card) {
    return card_save_state(card, pc().card_dir().c_str()) == 0;
}

// Set once the driver is unloaded at exit: handles still open then have nothing left to close.
std::atomic<bool> driver_stopped{false};

void stop_driver() {
    driver_stopped = true;
    unload_driver();
}

// Starts the driver on the first open; false with the last error when it cannot.
bool start_driver(Session& s) {
    CardStateLock lock(s.lock);
    if (s.started)
        return true;
    if (!s.card)
        s.card = card_create();
    if (!lock.held() || !s.card || !load_card(s.card)) {
        SetLastError(ERROR_IO_DEVICE);
        return false;
    }
    const int status = wdm_host_start(s.card);
    save_card(s.card);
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
    CardStateLock lock(s.lock);
    if (!lock.held() || !load_card(s.card)) {
        SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    uint32_t information = 0;
    const int32_t status =
        wdm_host_device_io_control(opened->handle, code, in, in_size, out, out_size, &information);
    if (!save_card(s.card)) {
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
