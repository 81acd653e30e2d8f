// The hive files of a registry list. They live in namespace hive so that this form of the file
// table and the file list's form can both be part of one program.
#pragma once

#include "file_table.h"
#include "volume_record.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace hive {

// The key records of one list refer to a hive file by an 8-bit number.
constexpr std::size_t FILE_TABLE_LIMIT = 256;

// A file record of the file list's form, stored without its tag (REGISTRY_LIST_LAYOUT); the name
// is the hive file's path inside the volume.
struct FileRecord : ::FileRecord {
    uint32_t key_count = 0; // key records that refer to this file
};

class FileTable {
public:
    // The first record on the same volume (type and serial) with the same name, else a new one.
    // Throws ListError when a new record would be the 257th.
    FileRecord& find_or_add(VolumeRecord& volume, const std::string& name);
    // A record that key records still refer to stays. Returns the record's volume, or none when
    // the record is not in the table.
    VolumeRecord* remove(const FileRecord& record);
    void clear();
    void sort_and_renumber();

    // Reads the hive-file block up to its end record. Returns the records in the order the block
    // held them, so that a key record's stored number finds its hive file also when the block
    // was not sorted. Throws ListError for a volume number the list does not have or too many
    // records.
    std::vector<FileRecord*> load(std::istream& in, const std::vector<VolumeRecord*>& volumes);
    void save(std::ostream& out) const;

    const std::vector<std::unique_ptr<FileRecord>>& records() const { return records_; }

private:
    std::vector<std::unique_ptr<FileRecord>> records_;
};

void print_file_table_text(std::ostream& out, const FileTable& table);
void print_file_table_csv(std::ostream& out, const FileTable& table);

} // namespace hive
