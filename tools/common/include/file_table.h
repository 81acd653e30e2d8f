// The files of a file list: each names its volume and its path below that volume's root.
#pragma once

#include "report_stream.h"
#include "volume_record.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// The tag of every record the tool creates; a loaded tag is written back as it was.
constexpr uint32_t FILE_RECORD_TAG = 0xBAADF00D;

struct FileRecord {
    VolumeRecord* volume = nullptr; // not owned; none only while the record is read
    uint32_t number = 0;
    uint32_t tag = FILE_RECORD_TAG;
    std::string name; // CP866, backslashes between the parts
};

// A file-record stream paired with the volumes of its list, in the order the list file held
// them, so a stored volume number can be turned into its volume.
struct FileRecordSource {
    std::istream& in;
    const std::vector<VolumeRecord*>& volumes;
};

inline FileRecordSource bind_stream_to_db(std::istream& in,
                                          const std::vector<VolumeRecord*>& volumes) {
    return FileRecordSource{in, volumes};
}

// Reads one record; an empty name is the end mark. Throws ListError for a truncated record or a
// volume number the list does not have.
void read_file_record(FileRecordSource source, FileRecord& record);
void write_file_record(std::ostream& out, const FileRecord& record);

class FileTable {
public:
    // Numbers only grow along the sequence between two sorts: an added record gets the last
    // number plus one, so callers can remove by the numbers of their last print.
    FileRecord& add(VolumeRecord& volume, const std::string& name);
    // The volume of the removed record, or none when no record has the number.
    VolumeRecord* remove(uint32_t number);
    void clear();
    // Groups the records by volume number, keeping their order within a volume, and numbers
    // them from 0.
    void sort_and_renumber();

    void load(std::istream& in, const std::vector<VolumeRecord*>& volumes);
    void save(std::ostream& out) const;

    const std::vector<FileRecord>& records() const { return records_; }

private:
    std::vector<FileRecord> records_;
};

void print_file_csv_header(std::ostream& out);
void print_file_csv_row(as_csv_stream csv, const FileRecord& record);
void print_file_table_csv(std::ostream& out, const FileTable& table);
void print_file_text_border(std::ostream& out);
void print_file_text_header(std::ostream& out);
void print_file_text_row(as_text_stream text, const FileRecord& record);
void print_file_table_text(std::ostream& out, const FileTable& table);
