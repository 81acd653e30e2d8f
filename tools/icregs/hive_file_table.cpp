#include "hive_file_table.h"

#include "file_table.h"
#include "le_stream.h"
#include "list_error.h"

#include <libintl.h>

#include <algorithm>

namespace hive {
namespace {

uint8_t volume_number(const FileRecord& record) {
    return record.volume ? static_cast<uint8_t>(record.volume->number) : 0;
}

bool same_volume(const VolumeRecord& a, const VolumeRecord& b) {
    return a.fs_type == b.fs_type && a.fs_serial == b.fs_serial;
}

// The file list's row printers show the same columns, so a hive file prints through them.
::FileRecord as_listed_file(const FileRecord& record) {
    ::FileRecord row;
    row.volume = record.volume;
    row.number = record.number;
    row.name = record.name;
    return row;
}

} // namespace

void read_file_record(std::istream& in, const std::vector<VolumeRecord*>& volumes,
                      FileRecord& record) {
    record = FileRecord();
    const auto volume = read_le<uint8_t>(in);
    const auto length = read_le<uint16_t>(in);
    std::string name(length, '\0');
    in.read(name.data(), static_cast<std::streamsize>(name.size()));
    if (!in)
        throw ListError(gettext("Error: unexpected end of database file."));
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    if (name.empty())
        return;
    if (volume >= volumes.size())
        throw ListError(gettext("Error: wrong index value of volume record."));
    std::replace(name.begin(), name.end(), '/', '\\');
    record.name = std::move(name);
    record.volume = volumes[volume];
    ++record.volume->file_count;
}

void write_file_record(std::ostream& out, const FileRecord& record) {
    std::string name = record.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    write_le(out, volume_number(record));
    write_le(out, static_cast<uint16_t>(name.size()));
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
}

FileRecord& FileTable::find_or_add(VolumeRecord& volume, const std::string& name) {
    for (const auto& record : records_)
        if (same_volume(*record->volume, volume) && record->name == name)
            return *record;
    if (records_.size() >= FILE_TABLE_LIMIT)
        throw ListError(gettext("Error: too many files in database."));
    auto record = std::make_unique<FileRecord>();
    record->volume = &volume;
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
    if (record.key_count != 0)
        return volume;
    if (volume && volume->file_count > 0)
        --volume->file_count;
    records_.erase(found);
    return volume;
}

void FileTable::clear() {
    for (const auto& record : records_)
        if (record->volume && record->volume->file_count > 0)
            --record->volume->file_count;
    records_.clear();
}

void FileTable::sort_and_renumber() {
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
        read_file_record(in, volumes, *record);
        if (record->name.empty())
            break;
        if (records_.size() >= FILE_TABLE_LIMIT) {
            --record->volume->file_count;
            throw ListError(gettext("Error: too many files in database."));
        }
        as_read.push_back(record.get());
        records_.push_back(std::move(record));
    }
    sort_and_renumber();
    return as_read;
}

void FileTable::save(std::ostream& out) const {
    for (const auto& record : records_)
        write_file_record(out, *record);
    write_file_record(out, FileRecord());
}

void print_file_table_text(std::ostream& out, const FileTable& table) {
    print_file_text_header(out);
    for (const auto& record : table.records())
        print_file_text_row(as_text_stream{out}, as_listed_file(*record));
    print_file_text_border(out);
}

void print_file_table_csv(std::ostream& out, const FileTable& table) {
    print_file_csv_header(out);
    for (const auto& record : table.records()) {
        print_file_csv_row(as_csv_stream{out}, as_listed_file(*record));
        out << '\n';
    }
}

} // namespace hive
