// The file list: the volumes that hold listed files and the files themselves, read from and
// written to the FILETSIL file.
#pragma once

#include "file_table.h"
#include "volume_table.h"

#include <cstdint>
#include <ostream>
#include <string>

class FileListDb {
public:
    // A failed load leaves the list as it was.
    bool load(const std::string& name);
    // Replaces the named file only when the whole list was written.
    bool save(const std::string& name);
    bool add_file(const std::string& name);
    // Numbers outside the range of record numbers are simply not found.
    bool remove_file(long long number);
    void sort_files();

    const VolumeTable& volumes() const { return volumes_; }
    const FileTable& files() const { return files_; }

private:
    void read_tables(std::istream& in);

    VolumeTable volumes_;
    FileTable files_;
};

std::ostream& print_db_text(std::ostream& out, const FileListDb& db);
std::ostream& print_db_csv(std::ostream& out, const FileListDb& db);
