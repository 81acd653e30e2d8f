// The registry list: the volumes that hold listed hive files, the hive files, and the registry
// keys and values in them, read from and written to the REGISTRY file.
#pragma once

#include "hive_file_table.h"
#include "registry_key_table.h"
#include "volume_table.h"

#include <ostream>
#include <string>

class RegistryListDb {
public:
    // Enables the backup and restore privileges, unloads a hive left mounted by an earlier run
    // and finds the running system's hive files.
    RegistryListDb();
    ~RegistryListDb();
    RegistryListDb(const RegistryListDb&) = delete;
    RegistryListDb& operator=(const RegistryListDb&) = delete;

    // A failed load before the header matched leaves the list as it was.
    bool load(const std::string& name);
    // Replaces the named file only when the whole list was written, and never replaces a file
    // that is not a registry list.
    bool save(const std::string& name);
    void clear();
    void sort();
    bool remove_record(long long number);
    bool add_system_record(const std::string& key_name, const std::string& value_name);
    bool add_hive_record(const std::string& hive_name, const std::string& key_name,
                         const std::string& value_name);

    const VolumeTable& volumes() const { return volumes_; }
    const hive::FileTable& files() const { return files_; }
    const RegistryKeyTable& keys() const { return keys_; }
    const std::string& system_hive() const { return system_hive_; }
    const std::string& software_hive() const { return software_hive_; }
    const std::string& user_hive() const { return user_hive_; }

private:
    // The three table steps of an add; CP866 path, key and value names.
    bool add_record(uint8_t fs_type, uint8_t fs_codepage, uint64_t fs_serial,
                    const std::string& path, const std::string& key_name,
                    const std::string& value_name);

    std::string system_hive_;
    std::string software_hive_;
    std::string user_hive_;
    VolumeTable volumes_;
    hive::FileTable files_;
    RegistryKeyTable keys_;
};

std::ostream& print_registry_db_text(std::ostream& out, const RegistryListDb& db);
std::ostream& print_registry_db_csv(std::ostream& out, const RegistryListDb& db);
