// The ordered, numbered volumes of a list: by file-system type, then serial number.
#pragma once

#include "volume_record.h"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Every volume number must fit the one-byte volume number of a file record.
constexpr std::size_t VOLUME_TABLE_LIMIT = 255;

class VolumeTable {
public:
    // Throws ListError for a number not below size().
    VolumeRecord& at(uint32_t number) const;
    void renumber();
    // An existing record with this type and serial is returned as it is (its code page kept).
    VolumeRecord& add_or_find(uint8_t fs_type, uint8_t fs_codepage, uint64_t fs_serial);
    // Deletes the record once no file refers to it.
    void remove(const VolumeRecord& record);
    void clear();

    // Reads the volume block up to its end mark. Returns the records in the order the block
    // held them, so that a file's stored volume number finds its volume even when the block was
    // unsorted or named a volume twice. Throws ListError for a truncated block or too many
    // volumes.
    std::vector<VolumeRecord*> load(std::istream& in);
    void save(std::ostream& out) const;

    std::size_t size() const { return ordered_.size(); }
    const std::vector<VolumeRecord*>& records() const { return ordered_; }

private:
    void read_block(std::istream& in, std::vector<VolumeRecord*>& as_read);

    using Key = std::pair<uint8_t, uint64_t>;
    std::map<Key, std::unique_ptr<VolumeRecord>> records_;
    std::vector<VolumeRecord*> ordered_;
};

void print_volume_table_csv(std::ostream& out, const VolumeTable& table,
                            HeaderText text = HeaderText::translated);
void print_volume_table_text(std::ostream& out, const VolumeTable& table,
                             HeaderText text = HeaderText::translated);
