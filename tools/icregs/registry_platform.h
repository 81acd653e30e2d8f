// What icregs asks of the running Windows: its version, the system and profile directories,
// the privileges that mounting hives needs, and the live registry.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Where icregs mounts a hive file while it checks a key in it.
extern const char HIVE_MOUNT_NAME[];

// The longest hive path, and the longest key and value names, with their terminators.
constexpr std::size_t REGISTRY_PATH_LIMIT = 1024;

// Major version in the high byte, minor version in the low byte.
uint16_t get_windows_version();
// KEY_READ, plus the 64-bit view from version 0x0502 on.
REGSAM registry_read_access();

std::string get_system_dir();
// Throws ListError when the token or the profile directory cannot be had.
std::string get_user_profile_dir();

// The system directory joined with tail, in CP866.
std::string system_hive_path(const std::string& tail);
// The user's ntuser.dat, else ntuser.man, else empty; in CP866.
std::string user_hive_path();

// Enables SeRestorePrivilege and then SeBackupPrivilege, each on its own; failures are told on
// standard error and the run goes on.
void enable_hive_privileges();
// Unloads a hive that an earlier run left mounted at HIVE_MOUNT_NAME.
void unload_stale_hive_mount();

// Whether the key (and the value, when one is named) exists in the live registry.
bool live_entry_exists(HKEY root, const std::string& key_name, const std::string& value_name);
// Mounts the hive file, checks the key (and value) in it and unmounts it again in every case.
bool hive_entry_exists(const std::string& hive_path, const std::string& key_name,
                       const std::string& value_name);
