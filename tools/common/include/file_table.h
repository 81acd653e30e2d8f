// The files of a file list: each names its volume and its path below that volume's root.
#pragma once

#include "numbered_records.h"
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

// How a list file stores its file records: the file list puts a tag after the name's length, the
// registry list has none and ends a name at its first NUL.
struct FileRecordLayout {
    bool tagged;
    bool name_ends_at_nul;
};

constexpr FileRecordLayout FILE_LIST_LAYOUT{true, false};
constexpr FileRecordLayout REGISTRY_LIST_LAYOUT{false, true};

// The volume number stored for the record: its volume's, or 0 for the end mark.
uint8_t volume_number(const FileRecord& record);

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
void read_file_record(FileRecordSource source, FileRecord& record,
                      FileRecordLayout layout = FILE_LIST_LAYOUT);
void write_file_record(std::ostream& out, const FileRecord& record,
                       FileRecordLayout layout = FILE_LIST_LAYOUT);

// Lowers the file count of the record's volume, which no longer lists it.
void release_volume(const FileRecord& record);

class FileTable {
public:
    // Numbers only grow along the sequence between two sorts (see NumberedRecords).
    FileRecord& add(VolumeRecord& volume, const std::string& name);
    // The volume of the removed record, or none when no record has the number.
    VolumeRecord* remove(uint32_t number);
    void clear();
    // Groups the records by volume number, keeping their order within a volume, and numbers
    // them from 0.
    void sort_and_renumber();

    void load(std::istream& in, const std::vector<VolumeRecord*>& volumes);
    void save(std::ostream& out) const;

    const std::vector<FileRecord>& records() const { return records_.records(); }

private:
    NumberedRecords<FileRecord> records_;
};

void print_file_csv_header(std::ostream& out);
void print_file_csv_row(as_csv_stream csv, const FileRecord& record);
void print_file_table_csv(std::ostream& out, const FileTable& table);
void print_file_text_border(std::ostream& out);
void print_file_text_header(std::ostream& out);
void print_file_text_row(as_text_stream text, const FileRecord& record);
void print_file_table_text(std::ostream& out, const FileTable& table);
