// Files and folders of the PC's drives.
#include "call_record_internal.hpp"
#include "file_locks.hpp"
#include "objects.hpp"
#include "paths.hpp"
#include "pc.hpp"
#include "win32_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win32 {
namespace {

// An opened file or folder. fd is -1 for a handle that only names the file, and such a handle can
// neither read, seek nor lock.
struct File : Stream {
    File(std::string host, bool link, int fd, bool ntfs)
        : host(std::move(host)), link(link), fd(fd), ntfs(ntfs), locks(this->host) {}
    ~File() override {
        if (fd >= 0)
            ::close(fd);
    }
    std::string host;
    bool link; // the name opened was a link, followed to the file
    // Owned by this object and closed with it. The locks keep their own descriptor of the same
    // host path.
    int fd;
    bool ntfs;
    ByteRangeLocks locks; // released with the handle, as Windows releases them on close

    bool read(void* buffer, DWORD size, DWORD& done) override {
        // A read of zero bytes at the end of the file succeeds with done 0, as ReadFile does.
        const ssize_t n = fd < 0 ? -1 : ::read(fd, buffer, size);
        if (n < 0) {
            SetLastError(fd < 0 ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
            return false;
        }
        done = static_cast<DWORD>(n);
        return true;
    }

    bool seek(int64_t distance, DWORD method, int64_t& position) override {
        // Indexed by the Windows method, with FILE_BEGIN 0, FILE_CURRENT 1 and FILE_END 2. The
        // check below keeps the index in range.
        static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (method > FILE_END || fd < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // Any lseek failure, not only a position before the start, is reported as
        // ERROR_NEGATIVE_SEEK.
        const off_t at = ::lseek(fd, distance, whence[method]);
        if (at < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return false;
        }
        position = at;
        return true;
    }

    // A handle that only names the file has no access to lock with.
    ByteRangeLocks* range_locks() override {
        if (fd >= 0)
            return &locks;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
};

// ERROR_FILE_NOT_FOUND when the folder that should hold the file exists, else
// ERROR_PATH_NOT_FOUND.
DWORD missing_error(const std::string& host) {
    // An empty host path means the name lies outside the PC's drives, which counts as a missing
    // path.
    std::error_code error;
    return !host.empty() && fs::is_directory(fs::path(host).parent_path(), error)
               ? ERROR_FILE_NOT_FOUND
               : ERROR_PATH_NOT_FOUND;
}

// Copies text when it fits with its terminator (returning its length), else returns the size
// needed with the terminator.
DWORD deliver_path(const std::string& text, LPSTR buffer, DWORD size) {
    // The buffer must hold the text and its terminator. For example, "C:\a" into 5 bytes returns
    // 4, but into 4 bytes it returns 5 and copies nothing.
    if (text.size() < size && buffer) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(text.size() + 1);
}

int open_flags(DWORD access, DWORD disposition, bool directory) {
    if (directory)
        return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // Write access opens for reading as well, since Windows handles with write access are commonly
    // read too.
    int flags = O_CLOEXEC | ((access & (GENERIC_WRITE | GENERIC_ALL)) ? O_RDWR : O_RDONLY);
    // OPEN_EXISTING adds nothing. The checks in open_file already turn a missing file away for it
    // and for TRUNCATE_EXISTING.
    if (disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (disposition == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    else if (disposition == OPEN_ALWAYS)
        flags |= O_CREAT;
    else if (disposition == TRUNCATE_EXISTING)
        flags |= O_TRUNC;
    return flags;
}

bool on_ntfs(const std::string& full) {
    // The first character of the full path is its drive letter. A letter that no configured drive
    // has gives false.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
    for (const machine::Drive& drive : pc().config().drives) {
        if (drive.letter == letter)
            return drive.file_system == "NTFS";
    }
    return false;
}

HANDLE open_file(const std::string& full, DWORD access, DWORD disposition, DWORD flags) {
    // The dispositions are the Windows values CREATE_NEW 1 through TRUNCATE_EXISTING 5, so this
    // test also turns away 0 and anything larger.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const HostFile file = look_up(full);
    const std::string& host = file.path;
    const bool exists = !host.empty() && file.exists;
    const bool directory = exists && S_ISDIR(file.st.st_mode);
    // As on Windows, a folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and then read-only
    // whatever access was asked for.
    if (directory && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        SetLastError(missing_error(host));
        return INVALID_HANDLE_VALUE;
    }
    // A handle with no access rights only names the file; it need not be readable.
    const bool names_only = (access & (GENERIC_READ | GENERIC_WRITE | GENERIC_ALL)) == 0 && exists;
    // Only an existing file can be named without access. A missing one is still opened so that the
    // disposition can create it, with mode 0644 when created.
    const int fd =
        names_only ? -1 : ::open(host.c_str(), open_flags(access, disposition, directory), 0644);
    if (!names_only && fd < 0) {
        SetLastError(errno == ENOENT ? missing_error(host) : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // On success, the last error tells an existing file that CREATE_ALWAYS or OPEN_ALWAYS opened
    // apart from a new one.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return add_handle(std::make_shared<File>(host, file.link, fd, on_ntfs(full)));
}

bool is_offline(const std::string& host) {
    // Each configured offline name is resolved and compared by host path. Names that do not
    // resolve are skipped.
    for (const std::string& name : pc().config().offline_files) {
        auto full = full_path(name);
        if (full && to_host(*full) == host)
            return true;
    }
    return false;
}

// "\\.\PhysicalDriveN", the name without regard to case: N in *number.
bool is_drive_name(const std::string& name, unsigned* number) {
    // 17 characters of prefix followed by one or two digits. For example, "\\.\PHYSICALDRIVE12"
    // gives 12, while three digits or none give false.
    static const std::string prefix = "\\\\.\\physicaldrive";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 2)
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i])
            return false;
    *number = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        *number = *number * 10 + unsigned(name[i] - '0');
    }
    return true;
}

// ReadFile and WriteFile: the handle's stream moves the bytes; *moved gets how many.
template <class Move>
BOOL move_bytes(HANDLE file, const void* buffer, LPDWORD moved, LPOVERLAPPED overlapped,
                Move move) {
    // Cleared first, so a caller's count reads 0 on every early failure.
    if (moved)
        *moved = 0;
    auto stream = handle_of<Stream>(file);
    if (!stream)
        return FALSE;
    // Overlapped transfers are not supported. A null buffer is refused even when the size is zero.
    if (overlapped || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    const bool ok = move(*stream, done);
    if (moved)
        *moved = done;
    return ok ? TRUE : FALSE;
}

bool is_volume_name(const std::string& name) {
    // Exactly "\\.\" followed by a letter and a colon, six characters in all, such as "\\.\C:".
    return name.size() == 6 && name.compare(0, 4, "\\\\.\\") == 0 && name[5] == ':' &&
           std::isalpha(static_cast<unsigned char>(name[4]));
}

} // namespace

} // namespace win32

using namespace win32;

extern "C" HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                                     DWORD disposition, DWORD flags, HANDLE) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // call_fails may fail the call before any name is looked at, in which case it returns
    // INVALID_HANDLE_VALUE without further work here.
    if (call_fails("CreateFileA"))
        return INVALID_HANDLE_VALUE;
    const std::string text = name;
    // Volume and physical-drive names are tried before the general "\\.\" prefix, which would
    // otherwise send them to open_device.
    if (is_volume_name(text))
        return open_volume(static_cast<char>(std::toupper(static_cast<unsigned char>(text[4]))),
                           access);
    unsigned drive = 0;
    if (is_drive_name(text, &drive))
        return open_drive(drive, access);
    if (text.compare(0, 4, "\\\\.\\") == 0)
        return open_device(text.substr(4));
    auto full = full_path(text);
    if (!full) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return open_file(*full, access, disposition, flags);
}

extern "C" BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                                LPOVERLAPPED overlapped) {
    return move_bytes(file, buffer, read, overlapped,
                      [&](Stream& stream, DWORD& done) { return stream.read(buffer, size, done); });
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distance_high,
                                       DWORD method) {
    auto stream = handle_of<Stream>(file);
    if (!stream)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value.
    const int64_t move =
        distance_high ? static_cast<int64_t>(
                            (static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
                            static_cast<uint32_t>(distance))
                      : distance;
    int64_t position = 0;
    if (!stream->seek(move, method, position))
        return INVALID_SET_FILE_POINTER;
    // The low half is the return value and the high half goes back through distance_high. The last
    // error is cleared so that a low half equal to INVALID_SET_FILE_POINTER still reads as
    // success.
    if (distance_high)
        *distance_high = static_cast<LONG>(position >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance,
                                        PLARGE_INTEGER position, DWORD method) {
    auto stream = handle_of<Stream>(file);
    if (!stream)
        return FALSE;
    int64_t moved = 0;
    if (!stream->seek(distance.QuadPart, method, moved))
        return FALSE;
    if (position)
        position->QuadPart = moved;
    return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                                 LPOVERLAPPED overlapped) {
    return move_bytes(file, buffer, written, overlapped, [&](Stream& stream, DWORD& done) {
        return stream.write(buffer, size, done);
    });
}

extern "C" DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
    auto full = name ? full_path(name) : std::nullopt;
    if (!full) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const DWORD n = deliver_path(*full, buffer, size);
    // file_part is set only when the path was copied. It points into buffer just after the last
    // backslash, or is null when the path ends with one.
    if (file_part && n == full->size()) {
        const size_t last = full->find_last_of('\\');
        *file_part = last + 1 < full->size() ? buffer + last + 1 : nullptr;
    }
    return n;
}

extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    auto full = name ? full_path(name) : std::nullopt;
    const HostFile file = full ? look_up(*full) : HostFile();
    if (file.path.empty() || !file.exists) {
        SetLastError(full ? missing_error(file.path) : ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Folders carry FILE_ATTRIBUTE_DIRECTORY and files FILE_ATTRIBUTE_ARCHIVE. A missing owner
    // write bit adds READONLY, so a plain file without it gives ARCHIVE | READONLY.
    DWORD attributes = S_ISDIR(file.st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(file.st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (is_offline(file.path))
        attributes |= FILE_ATTRIBUTE_OFFLINE;
    // A host symbolic link inside the drives plays a junction or symbolic link of NTFS.
    if (file.link)
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

namespace win32 {

std::string host_of(HANDLE handle) {
    // Only File handles have a host path. Any other handle, such as a device or drive, gives an
    // empty string with ERROR_INVALID_HANDLE.
    auto opened = std::dynamic_pointer_cast<File>(find_handle(handle));
    if (!opened) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::string();
    }
    return opened->host;
}

} // namespace win32

extern "C" DWORD WINAPI GetFinalPathNameByHandleA(HANDLE file, LPSTR buffer, DWORD size,
                                                  DWORD flags) {
    auto opened = std::dynamic_pointer_cast<File>(find_handle(file));
    if (!opened) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Only the DOS volume form, VOLUME_NAME_DOS, is accepted, with or without FILE_NAME_OPENED.
    // Both give the same followed path.
    if ((flags & ~FILE_NAME_OPENED) != VOLUME_NAME_DOS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The final path follows links (junctions, substituted folders) to where the file is.
    auto real = from_host(opened->host, opened->link);
    if (!real) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return deliver_path("\\\\?\\" + *real, buffer, size);
}

extern "C" BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    auto full = path ? full_path(path) : std::nullopt;
    std::error_code error;
    // The new directory must be an existing folder on the host. A file or a missing name is
    // refused with the error of a missing name.
    if (!full || !fs::is_directory(to_host(*full), error)) {
        SetLastError(full ? missing_error(to_host(*full)) : ERROR_INVALID_NAME);
        return FALSE;
    }
    set_current_directory(*full);
    return TRUE;
}

extern "C" DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return deliver_path(current_directory(), buffer, size);
}

extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return deliver_path(pc().config().system_dir, buffer, size);
}

extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return deliver_path(pc().config().windows_dir, buffer, size);
}

extern "C" UINT WINAPI GetDriveTypeA(LPCSTR root) {
    // Without a root, the first three characters of the current directory are used, such as "C:\".
    const std::string text = root ? root : current_directory().substr(0, 3);
    // Only "X:", "X:\" or "X:/" name a root. Anything else, or a letter with no drive, gives
    // DRIVE_NO_ROOT_DIR.
    const bool is_root =
        (text.size() == 2 || (text.size() == 3 && (text[2] == '\\' || text[2] == '/'))) &&
        text[1] == ':';
    const machine::Drive* drive =
        is_root ? pc().drive(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))))
                : nullptr;
    return drive ? static_cast<UINT>(drive->type) : DRIVE_NO_ROOT_DIR;
}

extern "C" DWORD WINAPI GetLogicalDrives(void) {
    DWORD mask = 0;
    const bool failed = call_fails("GetLogicalDrives");
    if (!failed)
        for (const machine::Drive& drive : pc().config().drives)
            mask |= 1u << (drive.letter - 'A');
    return record_call("GetLogicalDrives", std::string(), mask, failed);
}

namespace win32 {
namespace {

// The host file of a Windows file name with the last error of a missing one; empty when the
// name names no file of the PC's drives.
std::string existing_host_file(LPCSTR name) {
    // An empty or null name gives ERROR_PATH_NOT_FOUND, and a name that resolves to a missing host
    // file gives the error from missing_error.
    auto full = name && *name ? full_path(name) : std::nullopt;
    const std::string host = full ? to_host(*full) : std::string();
    std::error_code error;
    if (host.empty() || !fs::exists(host, error)) {
        SetLastError(full ? missing_error(host) : ERROR_PATH_NOT_FOUND);
        return std::string();
    }
    return host;
}

} // namespace
} // namespace win32

extern "C" BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags) {
    if (call_fails("MoveFileExA"))
        return FALSE;
    const std::string from = existing_host_file(existing);
    if (from.empty())
        return FALSE;
    auto full = new_name && *new_name ? full_path(new_name) : std::nullopt;
    const std::string to = full ? to_host(*full) : std::string();
    if (to.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::error_code error;
    // An existing target is replaced only with MOVEFILE_REPLACE_EXISTING, and never when it is a
    // folder. Other flags are not looked at.
    if (fs::exists(to, error)) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (fs::is_directory(to, error)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // The host rename replaces the target in one step. A source folder moves like a file.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(errno == ENOENT ? missing_error(to) : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR name) {
    const std::string host = existing_host_file(name);
    if (host.empty())
        return FALSE;
    std::error_code error;
    // Folders are refused here, like any host unlink failure, with ERROR_ACCESS_DENIED.
    if (fs::is_directory(host, error) || ::unlink(host.c_str()) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
