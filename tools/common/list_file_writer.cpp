#include "list_file_writer.h"

#include "host_path.h"

#include <windows.h>

#include <cstdio>
#include <random>

namespace {

constexpr int NAME_ATTEMPTS = 16;

// Claims a temporary name beside the list that no other save uses: the file is created new, so
// two saves of one list never write into the same temporary file.
std::string claim_temporary_name(const std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const std::string candidate = name + suffix;
        HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return candidate;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::string();
}

} // namespace

bool holds_other_data(const std::string& name, std::string_view header) {
    std::ifstream in(host_path(name), std::ios::binary);
    std::string start(header.size(), '\0');
    if (!in || !in.read(start.data(), static_cast<std::streamsize>(start.size())))
        return in.gcount() > 0;
    return start != header;
}

ListFileWriter::ListFileWriter(const std::string& name)
    : name_(name), temporary_name_(claim_temporary_name(name)) {
    if (!temporary_name_.empty())
        stream_.open(host_path(temporary_name_),
                     std::ios::binary | std::ios::out | std::ios::trunc);
}

ListFileWriter::~ListFileWriter() {
    if (committed_ || temporary_name_.empty())
        return;
    if (stream_.is_open())
        stream_.close();
    DeleteFileA(temporary_name_.c_str());
}

// The C library's rename refuses to replace an existing file on Windows; only the system call
// replaces the old list in one step.
bool ListFileWriter::commit() {
    if (!stream_.is_open())
        return false;
    stream_.flush();
    const bool written = stream_.good();
    stream_.close();
    if (!written || stream_.fail())
        return false;
    committed_ = MoveFileExA(temporary_name_.c_str(), name_.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    return committed_;
}
