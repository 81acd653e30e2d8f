// BackupRead and BackupSeek over a file of the PC. The backup stream holds the security data (when
// asked for), the file's data, and on an NTFS drive one alternate data stream per extended
// attribute "user.ntfs_stream.NAME" of the host file, named ":NAME:$DATA".
#include "objects.hpp"
#include "win32_backup.h"
#include "win32_text.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/xattr.h>

namespace win32 {
namespace {

const char stream_prefix[] = "user.ntfs_stream.";
const size_t header_size = 20;

struct StreamBytes {
    size_t data_start;
    size_t data_end;
};

// The whole backup stream of one file, made on the first read, and the position in it.
struct BackupContext {
    std::vector<unsigned char> bytes;
    std::vector<StreamBytes> streams;
    size_t position = 0;
};

void put32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void add_stream(BackupContext& context, DWORD id, const std::string& name,
                const std::string& data) {
    std::vector<unsigned char>& out = context.bytes;
    std::vector<WCHAR> wide(name.size() + 1);
    const int length =
        name.empty() ? 0
                     : MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    put32(out, id);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(data.size()));
    put32(out, static_cast<uint32_t>(static_cast<uint64_t>(data.size()) >> 32));
    put32(out, static_cast<uint32_t>(length * 2));
    for (int i = 0; i < length; ++i) {
        out.push_back(static_cast<unsigned char>(wide[i] & 0xFF));
        out.push_back(static_cast<unsigned char>(wide[i] >> 8));
    }
    const size_t start = out.size();
    out.insert(out.end(), data.begin(), data.end());
    context.streams.push_back({start, out.size()});
}

std::string file_data(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void add_alternate_streams(BackupContext& context, const std::string& host) {
    const ssize_t size = ::listxattr(host.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = ::listxattr(host.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const std::string attribute = &names[at];
        if (attribute.compare(0, sizeof stream_prefix - 1, stream_prefix) != 0)
            continue;
        const ssize_t length = ::getxattr(host.c_str(), attribute.c_str(), nullptr, 0);
        std::string value(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0 &&
            ::getxattr(host.c_str(), attribute.c_str(), value.data(), value.size()) != length)
            continue;
        add_stream(context, BACKUP_ALTERNATE_DATA,
                   ":" + attribute.substr(sizeof stream_prefix - 1) + ":$DATA", value);
    }
}

BackupContext* make_context(const std::string& host, bool ntfs, bool security) {
    auto* context = new BackupContext;
    if (security)
        add_stream(*context, BACKUP_SECURITY_DATA, std::string(), std::string(20, '\x01'));
    add_stream(*context, BACKUP_DATA, std::string(), file_data(host));
    if (ntfs)
        add_alternate_streams(*context, host);
    return context;
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" BOOL WINAPI BackupRead(HANDLE file, LPBYTE buffer, DWORD size, LPDWORD read, BOOL abort,
                                  BOOL process_security, LPVOID* context) {
    if (read)
        *read = 0;
    if (!context) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (abort) {
        delete static_cast<BackupContext*>(*context);
        *context = nullptr;
        return TRUE;
    }
    std::string host;
    bool ntfs = false;
    if (!opened_file(file, host, ntfs))
        return FALSE;
    if (!buffer || !read) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!*context)
        *context = make_context(host, ntfs, process_security);
    auto* backup = static_cast<BackupContext*>(*context);
    const size_t count = std::min<size_t>(size, backup->bytes.size() - backup->position);
    std::memcpy(buffer, backup->bytes.data() + backup->position, count);
    backup->position += count;
    *read = static_cast<DWORD>(count);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI BackupSeek(HANDLE file, DWORD low, DWORD high, LPDWORD low_done,
                                  LPDWORD high_done, LPVOID* context) {
    std::string host;
    bool ntfs = false;
    if (!opened_file(file, host, ntfs))
        return FALSE;
    if (!context || !*context || !low_done || !high_done) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* backup = static_cast<BackupContext*>(*context);
    const uint64_t wanted = (static_cast<uint64_t>(high) << 32) | low;
    uint64_t left = 0;
    for (const StreamBytes& stream : backup->streams) {
        if (backup->position >= stream.data_start && backup->position < stream.data_end)
            left = stream.data_end - backup->position;
    }
    const uint64_t done = std::min(wanted, left);
    backup->position += static_cast<size_t>(done);
    *low_done = static_cast<DWORD>(done);
    *high_done = static_cast<DWORD>(done >> 32);
    if (done < wanted) {
        SetLastError(ERROR_SEEK);
        return FALSE;
    }
    return TRUE;
}
