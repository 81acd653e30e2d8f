#include "list_file_lock.h"

#include "host_path.h"

#include <fstream>
#include <iterator>

namespace {

// The lock file is opened for every kind of sharing: only its lock keeps other runs out, so a
// run never fails on a lock file that another run has open.
HANDLE open_lock_file(const std::string& list_name) {
    return CreateFileA((list_name + ".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ListFileLock::ListFileLock(const std::string& list_name) : file_(open_lock_file(list_name)) {
    if (!file_.valid())
        return;
    OVERLAPPED first_byte = {};
    LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first_byte);
}

std::optional<std::string> list_file_content(const std::string& name) {
    std::ifstream in(host_path(name), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
