#include "list_file_writer.h"

#include "host_path.h"

#include <windows.h>

ListFileWriter::ListFileWriter(const std::string& name)
    : name_(name), temporary_name_(name + ".tmp"),
      stream_(host_path(temporary_name_), std::ios::binary | std::ios::out | std::ios::trunc) {}

ListFileWriter::~ListFileWriter() {
    if (committed_)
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
