// Backup reads of files and folders: the security data, the file's data and its alternate data
// streams as one stream of WIN32_STREAM_ID records. Alternate data streams live outside the
// drive, in the PC's streams/X/<path>/<stream name> files, so that listings do not show them.
#include "objects.hpp"
#include "paths.hpp"
#include "pc.hpp"
#include "win32_files.h"
#include "win32_text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace win32 {
namespace {

// One backup, built whole on the first BackupRead and owned through the caller's context pointer;
// position is the read cursor that BackupRead and BackupSeek share, and it never passes
// bytes.size().
struct BackupContext {
    std::vector<uint8_t> bytes;
    // [begin, end) of each stream's data within bytes.
    std::vector<std::pair<size_t, size_t>> data;
    size_t position = 0;
};

// A path that cannot be opened yields an empty string, so its stream is written with size 0.
std::string content(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// UTF-16 little-endian bytes, low byte first: "ab" becomes 61 00 62 00. The first call only sizes
// the output, and a negative count is treated as zero.
std::vector<uint8_t> utf16(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(std::max(n, 0)));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    std::vector<uint8_t> bytes;
    for (WCHAR c : wide) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// Writes the low bytes of value least significant first, for 4 or 8 bytes: 0x0102 with 4 gives 02
// 01 00 00.
void put32(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Each record is a 20-byte head (id, zero attributes, 8-byte data size, name size in bytes), then
// the UTF-16 name, then the data; only the data's range goes into data, so BackupSeek can skip
// data but never a head or a name.
void add_stream(BackupContext& backup, DWORD id, const std::string& name, const std::string& data) {
    const std::vector<uint8_t> wide_name = utf16(name);
    put32(backup.bytes, id, 4);
    put32(backup.bytes, 0, 4);
    put32(backup.bytes, data.size(), 8);
    put32(backup.bytes, wide_name.size(), 4);
    backup.bytes.insert(backup.bytes.end(), wide_name.begin(), wide_name.end());
    const size_t begin = backup.bytes.size();
    backup.bytes.insert(backup.bytes.end(), data.begin(), data.end());
    backup.data.emplace_back(begin, backup.bytes.size());
}

// The PC's folder of alternate data streams of the file at a Windows path; empty when the
// file's drive holds none (only NTFS has them).
fs::path streams_folder(const std::string& windows) {
    const machine::Drive* drive =
        windows.size() > 2 && windows[1] == ':' ? pc().drive(windows[0]) : nullptr;
    if (!drive || drive->file_system != "NTFS")
        return {};
    // Skips the "X:\" prefix, so "C:\dir\f.txt" maps to <pc dir>/streams/C/dir/f.txt.
    std::string relative = windows.substr(std::min<size_t>(3, windows.size()));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return fs::path(pc().dir()) / "streams" / std::string(1, windows[0]) / relative;
}

// A self-relative security descriptor (revision 1, SE_SELF_RELATIVE) without owner, group or
// lists.
std::string security_descriptor() {
    std::string descriptor(20, '\0');
    // Byte 0 is revision 1 and byte 3 is the high byte of the control word (0x8000,
    // SE_SELF_RELATIVE); the zero offsets mean no owner, group or lists.
    descriptor[0] = 1;
    descriptor[3] = static_cast<char>(0x80);
    return descriptor;
}

// Records come in a fixed order: security data only when asked for and the drive is NTFS, file
// data unless the path is a folder, then streams sorted by host path; filesystem errors skip a
// step and do not fail.
BackupContext* make_backup(const std::string& host, bool security) {
    auto backup = std::make_unique<BackupContext>();
    // A host path outside the PC has no Windows path, so it gets no streams folder and no security
    // record.
    const std::string windows = from_host(host).value_or(std::string());
    const fs::path streams = streams_folder(windows);
    if (security && !streams.empty())
        add_stream(*backup, BACKUP_SECURITY_DATA, "", security_descriptor());
    std::error_code error;
    if (!fs::is_directory(host, error))
        add_stream(*backup, BACKUP_DATA, "", content(host));
    if (!streams.empty() && fs::is_directory(streams, error)) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(streams, error))
            if (entry.is_regular_file())
                names.push_back(entry.path());
        std::sort(names.begin(), names.end());
        for (const fs::path& name : names)
            add_stream(*backup, BACKUP_ALTERNATE_DATA, ":" + name.filename().string() + ":$DATA",
                       content(name));
    }
    // The caller owns the result through *context until BackupRead is called with abort.
    return backup.release();
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" BOOL WINAPI BackupRead(HANDLE file, LPBYTE buffer, DWORD bytes_to_read,
                                  LPDWORD bytes_read, BOOL abort, BOOL process_security,
                                  LPVOID* context) {
    if (!context) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Abort frees a context, even one that was never built, and resets it so the next read starts
    // a new backup.
    if (abort) {
        delete static_cast<BackupContext*>(*context);
        *context = nullptr;
        return TRUE;
    }
    if (!bytes_read || (!buffer && bytes_to_read)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!*context) {
        const std::string host = host_of(file);
        if (host.empty())
            return FALSE;
        *context = make_backup(host, process_security);
    }
    auto* backup = static_cast<BackupContext*>(*context);
    // At the end count is 0, so the read still succeeds, with *bytes_read 0.
    const size_t count = std::min<size_t>(bytes_to_read, backup->bytes.size() - backup->position);
    if (count)
        std::memcpy(buffer, backup->bytes.data() + backup->position, count);
    backup->position += count;
    *bytes_read = static_cast<DWORD>(count);
    return TRUE;
}

// BackupSeek moves only inside the data of the stream under the cursor; from a head or a name it
// moves 0. With data [20, 120), position 50 and 100 wanted, it moves 70 to 120 and fails with
// ERROR_SEEK.
extern "C" BOOL WINAPI BackupSeek(HANDLE file, DWORD low_bytes_to_seek, DWORD high_bytes_to_seek,
                                  LPDWORD low_bytes_seeked, LPDWORD high_bytes_seeked,
                                  LPVOID* context) {
    if (host_of(file).empty())
        return FALSE;
    if (!context || !*context || !low_bytes_seeked || !high_bytes_seeked) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* backup = static_cast<BackupContext*>(*context);
    // Joins the two halves into one 64-bit byte count.
    const uint64_t wanted = (uint64_t(high_bytes_to_seek) << 32) | low_bytes_to_seek;
    uint64_t moved = 0;
    for (const auto& [begin, end] : backup->data)
        if (backup->position >= begin && backup->position < end) {
            moved = std::min<uint64_t>(wanted, end - backup->position);
            backup->position += moved;
            break;
        }
    *low_bytes_seeked = static_cast<DWORD>(moved);
    *high_bytes_seeked = static_cast<DWORD>(moved >> 32);
    // A seek never leaves the current stream's data.
    if (moved < wanted) {
        SetLastError(ERROR_SEEK);
        return FALSE;
    }
    return TRUE;
}
