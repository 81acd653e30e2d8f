// The live registry of the simulated PC as the Reg* functions see it: full key paths that start
// with a root name ("HKEY_LOCAL_MACHINE\\SYSTEM\\Select"), resolved through the PC's links and
// mounts to a key of a hive file.
#pragma once

#include "registry_hive.hpp"
#include "registry_mounts.hpp"

#include <string>
#include <vector>

// Result of looking a key up: the key (a copy of the hive's key, or for a key above the mounts a
// key whose subkeys are the next names of the mounts below it).
struct RegistryKeyLookup {
    long error = 0; // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or ERROR_BADDB
    HiveKey key;
};

std::string registry_machine_dir();
// Host file of a mount's hive: a Windows path on a drive of the PC, or a volatile hive kept in
// the PC's registry folder.
std::string registry_hive_host_path(const std::string& hive);

// Joins a path and more parts, dropping empty parts, with '\\' between them.
std::string registry_join(const std::string& path, const std::string& more);
// path with its links replaced by their targets.
std::string registry_follow_links(const RegistryMountTable& table, const std::string& path);
// True when prefix names path itself or a key below it (whole names, any letter case).
bool registry_path_within(const std::string& path, const std::string& prefix);

RegistryKeyLookup registry_lookup(const std::string& full_path);
