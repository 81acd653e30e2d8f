/*
 * Carries out the disk commands of a Windows program on the physical drive named by drive_name.
 * Each command opens its own Drive, and the handle is closed when the command returns. Reads and
 * writes first check the sector range against the drive's length through in_range, then seek once
 * to the first sector. The data then moves in pieces of at most piece bytes, and moved_all checks
 * each piece. Every failure goes through fail, which prints the Win32 error, adds a text from
 * error_texts when one matches and returns the exit status failed; a drive that cannot be opened
 * also reports what the card folder's microSD slot says.
 */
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

#include <card_sd.hpp>
#include <machine.hpp>

namespace windows_pc {
namespace {

constexpr const char* drive_name = "\\\\.\\PhysicalDrive1";
constexpr uint64_t sector = 512;
constexpr DWORD piece = 64 * 1024; // bytes per ReadFile or WriteFile
// Exit status of every failed command; success is 0.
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

// GetLastError is read before anything else runs, so the printed number belongs to the call that
// just failed; a code missing from error_texts prints as the number alone. It always returns
// failed, so callers can return its result directly.
int fail(std::ostream& err, const std::string& what) {
    const DWORD error = GetLastError();
    err << "tavrel-windows: " << what << ": Win32 error " << error;
    for (const auto& e : error_texts)
        if (e.error == error)
            err << " (" << e.text << ")";
    err << '\n';
    return failed;
}

// The drive cannot be opened: why, and what the PC's microSD slot says of its card.
int open_failed(std::ostream& err) {
    // fail runs first, while the last error is still that of CreateFileA, before the folder check
    // makes calls of its own.
    const int result = fail(err, std::string("cannot open ") + drive_name);
    const std::string fault = card_model::sd_folder_fault(machine::Machine::current().card_dir());
    if (!fault.empty())
        err << "tavrel-windows: microSD fault: " << fault << '\n';
    return result;
}

// Owns one handle to the drive. Copying is deleted so the destructor closes the handle exactly
// once, and a handle that failed to open is never closed.
class Drive {
public:
    // Shares reading and writing with other handles and opens only a drive that already exists; a
    // failure leaves INVALID_HANDLE_VALUE, which open() reports.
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

    // Stores the length in bytes only when the query succeeds; on failure bytes keeps its old
    // value and GetLastError holds the reason for fail.
    bool length(uint64_t& bytes) const {
        GET_LENGTH_INFORMATION length{};
        DWORD returned = 0;
        if (!DeviceIoControl(handle_, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                             sizeof length, &returned, nullptr))
            return false;
        bytes = static_cast<uint64_t>(length.Length.QuadPart);
        return true;
    }

    // Moves to sector lba of a range that in_range() accepted, so the offset cannot wrap.
    bool seek_sector(uint64_t lba) const {
        LARGE_INTEGER at;
        // lba is below the drive's sector count, so lba times 512 stays within the drive's byte
        // length.
        at.QuadPart = static_cast<LONGLONG>(lba * sector);
        return SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) != FALSE;
    }

private:
    HANDLE handle_;
};

// Sectors lba to lba + count - 1 lie on the drive: checked against its length before any sector
// number is added to or multiplied, so nothing wraps onto the disk's first sectors.
bool in_range(const Drive& drive, uint64_t lba, uint64_t count, std::ostream& err) {
    uint64_t bytes = 0;
    if (!drive.length(bytes)) {
        fail(err, "cannot read the disk's length");
        return false;
    }
    const uint64_t sectors = bytes / sector;
    // Testing lba < sectors first keeps sectors - lba from wrapping, and comparing count with it
    // avoids computing lba + count. On a 1000-sector disk, lba 990 with count 20 fails because 20
    // > 10, while count 10 passes; a zero count is refused.
    if (count > 0 && lba < sectors && count <= sectors - lba)
        return true;
    err << "tavrel-windows: " << count << " sectors from sector " << lba
        << " do not lie on the disk's " << sectors << " sectors\n";
    return false;
}

// One ReadFile or WriteFile that moved fewer bytes than asked fails the command.
bool moved_all(DWORD asked, DWORD moved, uint64_t at_sector, const char* what, std::ostream& err) {
    if (moved == asked)
        return true;
    err << "tavrel-windows: the disk " << what << " " << moved << " of " << asked
        << " bytes at sector " << at_sector << '\n';
    return false;
}

// A text of the device descriptor at its offset; empty when there is none.
std::string descriptor_text(const std::vector<BYTE>& d, DWORD offset) {
    std::string text;
    // A zero offset means the descriptor holds no such text; otherwise bytes are copied up to a
    // zero byte or the end of the returned data, whichever comes first.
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
    // head.Size, from the first call, sizes the buffer for the whole descriptor and its trailing
    // texts.
    descriptor.assign(head.Size, 0);
    if (!DeviceIoControl(drive.handle(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                         descriptor.data(), static_cast<DWORD>(descriptor.size()), &returned,
                         nullptr))
        return false;
    // Only the bytes the driver returned are kept, so descriptor_text stops at their end.
    descriptor.resize(returned);
    return returned >= sizeof(STORAGE_DEVICE_DESCRIPTOR) - 1;
}

} // namespace

int disk_info(std::ostream& out, std::ostream& err) {
    // Read access is enough for the length and property queries.
    Drive drive(GENERIC_READ);
    if (!drive.open()) // no card: no drive, as a reader without a medium has none
        return open_failed(err);
    uint64_t length = 0;
    if (!drive.length(length))
        return fail(err, "cannot read the disk's length");
    std::vector<BYTE> d;
    if (!query_descriptor(drive, d))
        return fail(err, "cannot query the disk's storage properties");
    STORAGE_DEVICE_DESCRIPTOR head;
    // Copies the fixed head out of the byte buffer so its fields can be read whatever the buffer's
    // alignment.
    std::memcpy(&head, d.data(), sizeof head - 1);
    out << drive_name << '\n'
        << "  length:        " << length << " bytes (" << length / sector << " sectors of "
        << sector << ")\n"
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
        return open_failed(err);
    if (!in_range(drive, lba, count, err))
        return failed;
    if (!drive.seek_sector(lba))
        return fail(err, "cannot move to sector " + std::to_string(lba));
    std::vector<char> buffer(piece);
    // in_range guarantees that count * sector fits within the drive's length, so the product
    // cannot overflow. For lba 10 and count 300 (153600 bytes), the pieces are 65536, 65536 and
    // 22528 bytes at sectors 10, 138 and 266.
    for (uint64_t done = 0; done < count * sector;) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(count * sector - done, piece));
        const uint64_t at = lba + done / sector;
        DWORD got = 0;
        if (!ReadFile(drive.handle(), buffer.data(), want, &got, nullptr))
            return fail(err, "cannot read sector " + std::to_string(at));
        if (!moved_all(want, got, at, "gave", err))
            return failed;
        out.write(buffer.data(), got);
        done += got;
    }
    out.flush();
    // A failed write to out, such as a closed pipe, turns an otherwise complete read into failed.
    return out ? 0 : failed;
}

int disk_write(uint64_t lba, std::istream& in, std::ostream& out, std::ostream& err) {
    // All of standard input is read before the drive is opened, so a wrong size is refused without
    // touching the disk.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    // Only a nonzero whole number of sectors is written: 1000 bytes leave 488 over and are
    // refused, while 1024 bytes make 2 sectors.
    if (data.empty() || data.size() % sector) {
        err << "tavrel-windows: standard input holds " << data.size()
            << " bytes; the disk takes whole sectors of " << sector << " bytes\n";
        return failed;
    }
    Drive drive(GENERIC_READ | GENERIC_WRITE);
    if (!drive.open())
        return open_failed(err);
    const uint64_t count = data.size() / sector;
    if (!in_range(drive, lba, count, err))
        return failed;
    if (!drive.seek_sector(lba))
        return fail(err, "cannot move to sector " + std::to_string(lba));
    // In pieces, so that no size is cut to the 32 bits of one WriteFile.
    for (uint64_t done = 0; done < data.size();) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(data.size() - done, piece));
        // Every piece is a multiple of 512 bytes, as data.size() is, so done / sector is the first
        // sector of each piece.
        const uint64_t at = lba + done / sector;
        DWORD written = 0;
        if (!WriteFile(drive.handle(), data.data() + done, want, &written, nullptr))
            return fail(err, "cannot write " + std::to_string(want / sector) +
                                 " sectors at sector " + std::to_string(at));
        if (!moved_all(want, written, at, "took", err))
            return failed;
        done += written;
    }
    out << "wrote " << count << " sectors at sector " << lba << '\n';
    return 0;
}

} // namespace windows_pc
