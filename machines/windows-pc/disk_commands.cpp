#include "disk_commands.hpp"

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>
#include <winioctl.h>

namespace windows_pc {
namespace {

constexpr const char* drive_name = "\\\\.\\PhysicalDrive1";
constexpr uint64_t sector = 512;
constexpr DWORD piece = 64 * 1024; // bytes per ReadFile
constexpr int failed = 1;

const struct {
    DWORD error;
    const char* text;
} error_texts[] = {
    {ERROR_FILE_NOT_FOUND, "no such drive"},
    {ERROR_ACCESS_DENIED, "access denied (an administrator may use the drive)"},
    {ERROR_NOT_READY, "the drive is not ready (no medium)"},
    {ERROR_WRITE_PROTECT, "the medium is write-protected"},
    {ERROR_CRC, "data error (cyclic redundancy check)"},
    {ERROR_SECTOR_NOT_FOUND, "the sector is not on the disk"},
    {ERROR_GEN_FAILURE, "the device does not work"},
    {ERROR_INVALID_PARAMETER, "the parameter is wrong (not whole sectors, or past the end)"},
    {ERROR_SEM_TIMEOUT, "the device did not answer in time"},
    {ERROR_IO_DEVICE, "I/O device error"},
};

int fail(std::ostream& err, const std::string& what) {
    const DWORD error = GetLastError();
    err << "tavrel-windows: " << what << ": Win32 error " << error;
    for (const auto& e : error_texts)
        if (e.error == error)
            err << " (" << e.text << ")";
    err << '\n';
    return failed;
}

class Drive {
public:
    explicit Drive(DWORD access)
        : handle_(CreateFileA(drive_name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
    ~Drive() {
        if (open())
            CloseHandle(handle_);
    }
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }

    bool seek_sector(uint64_t lba) const {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(lba * sector);
        return SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) != FALSE;
    }

private:
    HANDLE handle_;
};

// A text of the device descriptor at its offset; empty when there is none.
std::string descriptor_text(const std::vector<BYTE>& d, DWORD offset) {
    std::string text;
    for (DWORD i = offset; offset && i < d.size() && d[i]; ++i)
        text += static_cast<char>(d[i]);
    return text;
}

bool query_descriptor(const Drive& drive, std::vector<BYTE>& descriptor) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    STORAGE_DEVICE_DESCRIPTOR head{};
    DWORD returned = 0;
    // The head gives the size the whole descriptor needs.
    if (!DeviceIoControl(drive.handle(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &head,
                         sizeof head.Version + sizeof head.Size, &returned, nullptr))
        return false;
    descriptor.assign(head.Size, 0);
    if (!DeviceIoControl(drive.handle(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                         descriptor.data(), static_cast<DWORD>(descriptor.size()), &returned,
                         nullptr))
        return false;
    descriptor.resize(returned);
    return returned >= sizeof(STORAGE_DEVICE_DESCRIPTOR) - 1;
}

} // namespace

int disk_info(std::ostream& out, std::ostream& err) {
    Drive drive(GENERIC_READ);
    if (!drive.open()) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            out << "no card\n";
            return 0;
        }
        return fail(err, std::string("cannot open ") + drive_name);
    }
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    if (!DeviceIoControl(drive.handle(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                         sizeof length, &returned, nullptr))
        return fail(err, "cannot read the disk's length");
    std::vector<BYTE> d;
    if (!query_descriptor(drive, d))
        return fail(err, "cannot query the disk's storage properties");
    STORAGE_DEVICE_DESCRIPTOR head;
    std::memcpy(&head, d.data(), sizeof head - 1);
    out << drive_name << '\n'
        << "  length:        " << length.Length.QuadPart << " bytes ("
        << length.Length.QuadPart / static_cast<LONGLONG>(sector) << " sectors of " << sector
        << ")\n"
        << "  vendor:        " << descriptor_text(d, head.VendorIdOffset) << '\n'
        << "  product:       " << descriptor_text(d, head.ProductIdOffset) << '\n'
        << "  revision:      " << descriptor_text(d, head.ProductRevisionOffset) << '\n'
        << "  serial number: " << descriptor_text(d, head.SerialNumberOffset) << '\n'
        << "  removable:     " << (head.RemovableMedia ? "yes" : "no") << '\n';
    return 0;
}

int disk_read(uint64_t lba, uint64_t count, std::ostream& out, std::ostream& err) {
    Drive drive(GENERIC_READ);
    if (!drive.open())
        return fail(err, std::string("cannot open ") + drive_name);
    if (!drive.seek_sector(lba))
        return fail(err, "cannot move to sector " + std::to_string(lba));
    std::vector<char> buffer(piece);
    for (uint64_t left = count * sector; left > 0;) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, piece));
        DWORD got = 0;
        if (!ReadFile(drive.handle(), buffer.data(), want, &got, nullptr))
            return fail(err, "cannot read sector " +
                                 std::to_string(lba + (count * sector - left) / sector));
        if (got == 0) {
            SetLastError(ERROR_SECTOR_NOT_FOUND);
            return fail(err, "the disk ends before sector " + std::to_string(lba + count));
        }
        out.write(buffer.data(), got);
        left -= got;
    }
    out.flush();
    return out ? 0 : failed;
}

int disk_write(uint64_t lba, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::vector<char> data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (data.empty() || data.size() % sector) {
        err << "tavrel-windows: standard input holds " << data.size()
            << " bytes; the disk takes whole sectors of " << sector << " bytes\n";
        return failed;
    }
    Drive drive(GENERIC_READ | GENERIC_WRITE);
    if (!drive.open())
        return fail(err, std::string("cannot open ") + drive_name);
    if (!drive.seek_sector(lba))
        return fail(err, "cannot move to sector " + std::to_string(lba));
    DWORD written = 0;
    if (!WriteFile(drive.handle(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr))
        return fail(err, "cannot write " + std::to_string(data.size() / sector) +
                             " sectors at sector " + std::to_string(lba));
    out << "wrote " << written / sector << " sectors at sector " << lba << '\n';
    return 0;
}

} // namespace windows_pc
