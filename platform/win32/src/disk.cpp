// The card's microSD disk as "\\.\PhysicalDrive1": the disk class layer of the simulated kernel
// above the driver's child disk, read and written in whole sectors as Windows demands of a raw
// disk, and asked for its length and its storage descriptors.
#include "driver_session.hpp"
#include "objects.hpp"
#include "pc.hpp"
#include "win32_device_path.h"
#include "win32_files.h"
#include "winioctl.h"

#include <cstring>

namespace win32 {
namespace {

// Only drive number 1, the card's disk, can be opened; every other number is not found.
constexpr unsigned card_drive = 1;

// Each handle keeps its own byte position. Read and write advance it by the bytes moved even when
// the request fails partway.
struct Disk : Drive {
    Disk(void* handle, DWORD access) : handle(handle), access(access) {}
    ~Disk() override { close_driver_handle(handle); }

    // Runs a request of the disk under the driver's session; false with the last error.
    template <class Request> bool request(Request run) {
        int32_t status = 0;
        if (!with_driver([&] { status = run(); }))
            return false;
        if (status >= 0)
            return true;
        SetLastError(error_of(status));
        return false;
    }

    bool read(void* buffer, DWORD size, DWORD& done) override {
        uint32_t moved = 0;
        const bool ok = request([&] {
            return driver_path().disk_read(handle, uint64_t(position), buffer, size, &moved);
        });
        done = moved;
        position += moved;
        return ok;
    }

    bool write(const void* buffer, DWORD size, DWORD& done) override {
        done = 0;
        // The check comes before the driver is reached, so a handle opened without write access
        // never writes.
        if (!(access & (GENERIC_WRITE | GENERIC_ALL))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        uint32_t moved = 0;
        const bool ok = request([&] {
            return driver_path().disk_write(handle, uint64_t(position), buffer, size, &moved);
        });
        done = moved;
        position += moved;
        return ok;
    }

    // FILE_END asks the driver for the length: with 1,048,576 bytes and distance -512 the position
    // becomes 1,048,064. A negative result fails and leaves the position as it was; a position
    // past the end is not rejected.
    bool seek(int64_t distance, DWORD method, int64_t& result) override {
        if (method > FILE_END) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        uint64_t end = 0;
        if (method == FILE_END && !request([&] { return driver_path().disk_length(handle, &end); }))
            return false;
        const int64_t base = method == FILE_BEGIN     ? 0
                             : method == FILE_CURRENT ? position
                                                      : int64_t(end);
        if (base + distance < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return false;
        }
        result = position = base + distance;
        return true;
    }

    bool control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                 DWORD& returned) override {
        returned = 0;
        // The length request is answered here from disk_length instead of being passed to the disk
        // device.
        if (code == IOCTL_DISK_GET_LENGTH_INFO)
            return length_info(out, out_size, returned);
        // Everything else goes to the disk device.
        uint32_t information = 0;
        const bool ok = request([&] {
            return driver_path().device_io_control(handle, code, in, in_size, out, out_size,
                                                   &information);
        });
        returned = information;
        return ok;
    }

    bool length_info(void* out, DWORD out_size, DWORD& returned) {
        // out must hold the 8-byte LARGE_INTEGER, or the request fails before the driver is asked.
        if (!out || out_size < sizeof(GET_LENGTH_INFORMATION)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        uint64_t length = 0;
        if (!request([&] { return driver_path().disk_length(handle, &length); }))
            return false;
        GET_LENGTH_INFORMATION info;
        info.Length.QuadPart = static_cast<LONGLONG>(length);
        std::memcpy(out, &info, sizeof info);
        returned = sizeof info;
        return true;
    }

    void* handle;
    DWORD access;
    int64_t position = 0;
};

} // namespace

// The card must be installed. Data access (read, write or all) also needs an administrator, while
// access 0 opens a handle for control requests alone.
HANDLE open_drive(unsigned number, DWORD access) {
    if (number != card_drive || !pc().config().card_installed) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool wants_data = access & (GENERIC_READ | GENERIC_WRITE | GENERIC_ALL);
    if (wants_data && !pc().config().administrator) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    void* handle = nullptr;
    // Opening the disk goes through the driver's session, so the card state is current and any
    // changes are saved.
    if (!with_driver([&] { handle = driver_path().open_disk(); }))
        return INVALID_HANDLE_VALUE;
    if (!handle) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return add_handle(std::make_shared<Disk>(handle, access));
}

} // namespace win32
