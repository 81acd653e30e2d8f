/*
 * Holds the volume table: records_ owns the records keyed by type and serial, and ordered_ lists
 * them in key order so that a record's number is its index there. Every change to records_ is
 * followed by renumber, and load returns the record each on-disk row maps to, in file order, for
 * use when the file table is loaded.
 */
#include "volume_table.h"

#include "fs_types.h"
#include "list_error.h"
#include "messages.h"

VolumeRecord& VolumeTable::at(uint32_t number) const {
    if (number >= ordered_.size())
        throw ListError(message("Error: wrong index value of volume record."));
    return *ordered_[number];
}

void VolumeTable::renumber() {
    ordered_.clear();
    for (auto& entry : records_) {
        // Numbers follow map order, so adding one volume can shift the numbers of those after it.
        entry.second->number = static_cast<uint32_t>(ordered_.size());
        ordered_.push_back(entry.second.get());
    }
}

VolumeRecord& VolumeTable::add_or_find(uint8_t fs_type, uint8_t fs_codepage, uint64_t fs_serial) {
    const Key key{fs_type, fs_serial};
    auto found = records_.find(key);
    // An existing record is returned as is, even if fs_codepage differs.
    if (found != records_.end())
        return *found->second;
    if (records_.size() >= VOLUME_TABLE_LIMIT)
        throw ListError(message("Error: too many records in volumes table."));
    auto& record = records_[key];
    record = std::make_unique<VolumeRecord>(fs_type, fs_codepage, fs_serial);
    renumber();
    return *record;
}

void VolumeTable::remove(const VolumeRecord& record) {
    auto found = records_.find(Key{record.fs_type, record.fs_serial});
    if (found == records_.end())
        throw ListError(message("Error: trying to delete unknown volume record."));
    // A volume still referenced by files is kept; only the numbering is refreshed.
    if (found->second->file_count == 0)
        records_.erase(found);
    renumber();
}

void VolumeTable::clear() {
    records_.clear();
    ordered_.clear();
}

std::vector<VolumeRecord*> VolumeTable::load(std::istream& in) {
    std::vector<VolumeRecord*> as_read;
    try {
        read_block(in, as_read);
    } catch (...) {
        // Records read before the failure stay in records_, so ordered_ is rebuilt to match before
        // rethrowing.
        renumber();
        throw;
    }
    renumber();
    return as_read;
}

void VolumeTable::read_block(std::istream& in, std::vector<VolumeRecord*>& as_read) {
    for (;;) {
        VolumeRecord record(FS_TYPE_NONE, 0, 0);
        read_volume_record(in, record);
        if (!in)
            throw ListError(message("Error: unexpected end of database file."));
        if (record.fs_type == FS_TYPE_END_MARK)
            return;
        if (records_.size() >= VOLUME_TABLE_LIMIT)
            throw ListError(message("Error: too many records in volumes table loading from file."));
        auto& slot = records_[Key{record.fs_type, record.fs_serial}];
        // Duplicate rows share one record, but each still gets its own entry in as_read, keeping
        // the on-disk positions.
        if (!slot)
            slot = std::make_unique<VolumeRecord>(record);
        as_read.push_back(slot.get());
    }
}

void VolumeTable::save(std::ostream& out) const {
    for (const VolumeRecord* record : ordered_)
        write_volume_record(out, *record);
    write_volume_end_mark(out);
}

void print_volume_table_csv(std::ostream& out, const VolumeTable& table, HeaderText text) {
    print_volume_csv_header(out, text);
    for (const VolumeRecord* record : table.records()) {
        print_volume_csv_row(as_csv_stream{out}, *record);
        out << '\n';
    }
}

void print_volume_table_text(std::ostream& out, const VolumeTable& table, HeaderText text) {
    print_volume_text_header(out, text);
    for (const VolumeRecord* record : table.records()) {
        print_volume_text_row(as_text_stream{out}, *record);
        out << '\n';
    }
    print_volume_text_border(out);
}
