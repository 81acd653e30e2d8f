#include "list_file_writer.h"

#include "host_path.h"

#include <cstdio>

ListFileWriter::ListFileWriter(const std::string& name)
    : target_(host_path(name)), temporary_(target_ + ".tmp"),
      stream_(temporary_, std::ios::binary | std::ios::out | std::ios::trunc) {}

ListFileWriter::~ListFileWriter() {
    if (committed_)
        return;
    if (stream_.is_open())
        stream_.close();
    std::remove(temporary_.c_str());
}

bool ListFileWriter::commit() {
    if (!stream_.is_open())
        return false;
    stream_.flush();
    const bool written = stream_.good();
    stream_.close();
    if (!written || stream_.fail())
        return false;
    committed_ = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    return committed_;
}
