// The live registry of the simulated PC as the Reg* functions see it: full key paths that start
// with a root name ("HKEY_LOCAL_MACHINE\\SYSTEM\\Select"), resolved through the PC's links and
// mounts to a key of a hive file.
#pragma once

#include "registry_hive.hpp"
#include "registry_mounts.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Result of looking a key up: the key of the hive (shared with the parsed hive, which it keeps
// alive), or for a key above the mounts a key whose subkeys are the next names of the mounts and
// links below it. Subkeys are in enumeration order (see registry_name_less).
struct RegistryKeyLookup {
    long error = 0;   // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or ERROR_BADDB
    std::string path; // the path looked up, its links replaced by their targets
    std::shared_ptr<const HiveKey> key;
    // Names of mounts and links directly below a key of a hive that the hive itself lacks
    // (CurrentControlSet below SYSTEM), in enumeration order.
    std::vector<std::string> linked_subkeys;

    size_t subkey_count() const { return key->subkeys.size() + linked_subkeys.size(); }
    // The name of the subkey at index in enumeration order; index < subkey_count().
    std::string subkey_name(size_t index) const;
};

// The order in which the registry enumerates subkeys: by name with Latin letters in upper case,
// byte by byte.
bool registry_name_less(std::string_view a, std::string_view b);

const std::string& registry_machine_dir();
// Host file of a mount's hive: a Windows path on a drive of the PC, or a volatile hive kept in
// the PC's registry folder.
std::string registry_hive_host_path(const std::string& hive);

// Joins a path and more parts, dropping empty parts, with '\\' between them.
std::string registry_join(std::string_view path, std::string_view more);
// True when prefix names path itself or a key below it (whole names, any letter case).
bool registry_path_within(const std::string& path, const std::string& prefix);

RegistryKeyLookup registry_lookup(const std::string& full_path);
