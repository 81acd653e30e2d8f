// The registry keys and values of a registry list, each in one hive file of the list.
#pragma once

#include "hive_file_table.h"
#include "numbered_records.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// The marker of every record the tool creates; a loaded marker is written back as it was.
constexpr uint32_t REGISTRY_KEY_MARKER = 0xBAADBABE;

struct RegistryKeyRecord {
    hive::FileRecord* file = nullptr; // not owned; none only in the end record
    uint32_t number = 0;
    uint16_t length_read = 0;
    uint32_t marker = REGISTRY_KEY_MARKER;
    std::string key_name;   // CP866, relative to the hive's root, no trailing backslash
    std::string value_name; // CP866; empty for the key itself
};

// Reads one record, resolving its hive file among the files in the order the list file held
// them; a zero length is the end record. Throws ListError when the record names a hive file the
// list does not have or the file ends before the record does.
void read_registry_key_record(std::istream& in, const std::vector<hive::FileRecord*>& files,
                              RegistryKeyRecord& record);
void write_registry_key_record(std::ostream& out, const RegistryKeyRecord& record);

class RegistryKeyTable {
public:
    // Numbers only grow along the sequence between two sorts (see NumberedRecords).
    RegistryKeyRecord& add(hive::FileRecord& file, const std::string& key_name,
                           const std::string& value_name);
    // The hive file of the removed record, or none when no record has the number.
    hive::FileRecord* remove(uint32_t number);
    void clear();
    void sort_and_renumber();

    void load(std::istream& in, const std::vector<hive::FileRecord*>& files);
    void save(std::ostream& out) const;

    const std::vector<RegistryKeyRecord>& records() const { return records_.records(); }

private:
    NumberedRecords<RegistryKeyRecord> records_;
};

void print_registry_table_text(std::ostream& out, const RegistryKeyTable& table);
void print_registry_table_csv(std::ostream& out, const RegistryKeyTable& table);
