// Registry key names as the user types them for the running system's registry: a root prefix,
// then the key; and how such a name maps to one of the system's hive files.
#pragma once

#include <windows.h>

#include <string>

// Removes every trailing backslash.
std::string without_trailing_backslashes(const std::string& key_name);

// The key name with exactly one trailing backslash.
std::string with_one_trailing_backslash(const std::string& key_name);

// HKEY_LOCAL_MACHINE for "HKLM" and "HKEY_LOCAL_MACHINE", HKEY_CURRENT_USER for "HKCU" and
// "HKEY_CURRENT_USER" (any letter case); nullptr for any other root. rest receives the text after
// the first backslash.
HKEY split_system_key(const std::string& key_name, std::string& rest);

// The system's hive file that holds a key.
enum class SystemHive { none, system, software, user };

// Matches the upper-cased key name (with its one trailing backslash) against the prefix table;
// subkey receives the text after the prefix, in the letter case typed, without trailing
// backslashes.
SystemHive system_hive_of(const std::string& key_name, std::string& subkey);

std::string upper_case(const std::string& text);
