// The registry of a fresh default PC.
#pragma once

#include <functional>
#include <string>

// The current user's key below HKEY_USERS on the default PC.
extern const char REGISTRY_DEFAULT_USER_SID[];

struct RegistryDefaultPlaces {
    std::string machine_dir;
    std::string system_dir;  // Windows path, e.g. "C:\\Windows\\System32"
    std::string profile_dir; // Windows path of the current user's profile
    std::string user_sid;    // the current user's key below HKEY_USERS
    // Maps a Windows path on one of the PC's drives to the host path that holds it.
    std::function<std::string(const std::string&)> host_path;
};

// Writes the hive files SYSTEM and SOFTWARE (system directory\config), the user's ntuser.dat,
// an unloaded hive C:\Users\Default\NTUSER.DAT beside the profile, the volatile HARDWARE hive,
// and the mount table that ties them to HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CURRENT_USER.
bool registry_create_default(const RegistryDefaultPlaces& places);
