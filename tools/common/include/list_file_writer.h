// Writes a list file whole or not at all: the content goes to a temporary file beside it, which
// replaces the old file only once every byte was written, flushed and closed.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

// True for a file that exists, holds something and does not start with the list header: some
// other file, which a save must leave as it is.
bool holds_other_data(const std::string& name, std::string_view header);

class ListFileWriter {
public:
    // name is the list file's Windows path.
    explicit ListFileWriter(const std::string& name);
    // Removes the temporary file unless commit() replaced the list file with it.
    ~ListFileWriter();
    ListFileWriter(const ListFileWriter&) = delete;
    ListFileWriter& operator=(const ListFileWriter&) = delete;

    bool opened() const { return stream_.is_open(); }
    std::ostream& stream() { return stream_; }
    // True once the list file holds exactly what was written.
    bool commit();

private:
    std::string name_;
    std::string temporary_name_; // beside the list file, so replacing it is one rename
    std::ofstream stream_;
    bool committed_ = false;
};
