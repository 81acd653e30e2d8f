/*
 * Keeps the hive-file records of a registry list, each owned through a unique_ptr so that
 * references and pointers handed out stay valid while the vector grows or is sorted. find_or_add
 * and load put records in, and remove and clear take them out, passing each dropped record to
 * release_volume; find_or_add also raises the volume's file_count. load reads a saved block, then
 * sort_and_renumber orders the records by volume number and numbers them from 0. save writes them
 * in that order and closes with an empty record, which load takes as the block's end.
 */
#include "hive_file_table.h"

#include "list_error.h"
#include "messages.h"

#include <algorithm>

namespace hive {
namespace {

bool same_volume(const VolumeRecord& a, const VolumeRecord& b) {
    return a.fs_type == b.fs_type && a.fs_serial == b.fs_serial;
}

} // namespace

FileRecord& FileTable::find_or_add(VolumeRecord& volume, const std::string& name) {
    // Linear search. Volumes are compared by file-system type and serial, not by address, so a
    // different VolumeRecord object for the same volume still matches.
    for (const auto& record : records_)
        if (same_volume(*record->volume, volume) && record->name == name)
            return *record;
    if (records_.size() >= FILE_TABLE_LIMIT)
        throw ListError(message("Error: too many files in database."));
    auto record = std::make_unique<FileRecord>();
    record->volume = &volume;
    // The number is one past the last record's, not the record count. After removing number 1 from
    // 0, 1, 2, the next file gets 3, until sort_and_renumber closes the gap.
    record->number = records_.empty() ? 0 : records_.back()->number + 1;
    record->name = name;
    ++volume.file_count;
    records_.push_back(std::move(record));
    return *records_.back();
}

VolumeRecord* FileTable::remove(const FileRecord& record) {
    auto found = std::find_if(records_.begin(), records_.end(),
                              [&](const auto& held) { return held.get() == &record; });
    if (found == records_.end())
        return nullptr;
    VolumeRecord* volume = record.volume;
    // A file that key records still refer to is neither released nor erased, but its volume is
    // still returned.
    if (record.key_count != 0)
        return volume;
    // Released before erase, because erase destroys the object that record refers to.
    release_volume(record);
    records_.erase(found);
    return volume;
}

void FileTable::clear() {
    for (const auto& record : records_)
        release_volume(*record);
    records_.clear();
}

void FileTable::sort_and_renumber() {
    // The stable sort keeps files on the same volume in their existing order.
    std::stable_sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
        return volume_number(*a) < volume_number(*b);
    });
    uint32_t number = 0;
    for (const auto& record : records_)
        record->number = number++;
}

std::vector<FileRecord*> FileTable::load(std::istream& in,
                                         const std::vector<VolumeRecord*>& volumes) {
    std::vector<FileRecord*> as_read;
    while (in) {
        auto record = std::make_unique<FileRecord>();
        read_file_record(bind_stream_to_db(in, volumes), *record, REGISTRY_LIST_LAYOUT);
        // An empty name is the end record, the default FileRecord that save writes last.
        if (record->name.empty())
            break;
        if (records_.size() >= FILE_TABLE_LIMIT) {
            // The read record is dropped, so it is taken back out of its volume's count before
            // throwing.
            --record->volume->file_count;
            throw ListError(message("Error: too many files in database."));
        }
        // These pointers stay valid after the sort below, because only the unique_ptrs move.
        as_read.push_back(record.get());
        records_.push_back(std::move(record));
    }
    sort_and_renumber();
    return as_read;
}

void FileTable::save(std::ostream& out) const {
    for (const auto& record : records_)
        write_file_record(out, *record, REGISTRY_LIST_LAYOUT);
    write_file_record(out, FileRecord(), REGISTRY_LIST_LAYOUT);
}

void print_file_table_text(std::ostream& out, const FileTable& table) {
    print_file_text_header(out);
    for (const auto& record : table.records())
        print_file_text_row(as_text_stream{out}, *record);
    print_file_text_border(out);
}

void print_file_table_csv(std::ostream& out, const FileTable& table) {
    print_file_csv_header(out);
    for (const auto& record : table.records()) {
        print_file_csv_row(as_csv_stream{out}, *record);
        out << '\n';
    }
}

} // namespace hive
