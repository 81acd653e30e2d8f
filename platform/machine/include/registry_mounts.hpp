// Where the simulated PC's registry keys live: which hive file is mounted at which key, and
// which keys are links to others. Kept in the PC's folder (registry/mounts), shared by every
// process; a mount left by an earlier run stays until it is unloaded.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RegistryMount {
    std::string key;  // full key path, e.g. "HKEY_USERS\\$$$icregs$$$"
    std::string hive; // Windows path of the hive file, or a file name inside registry/
};

struct RegistryLink {
    std::string key;    // e.g. "HKEY_CURRENT_USER"
    std::string target; // e.g. "HKEY_USERS\\S-1-5-21-1000"
};

struct RegistryMountTable {
    std::vector<RegistryMount> mounts;
    std::vector<RegistryLink> links;

    const RegistryMount* find_mount(const std::string& key) const;
    // The mount that uses this hive file (names compared without regard to case), if any.
    const RegistryMount* find_mount_of_hive(const std::string& hive) const;
    bool remove_mount(const std::string& key);
};

// The folder that holds the table and the PC's volatile hives.
std::string registry_state_dir(const std::string& machine_dir);

// Reads the table under the PC's registry lock; a missing table is an empty one.
RegistryMountTable read_registry_mounts(const std::string& machine_dir);
// Reads, lets change modify the table, and writes it back (whole, through a temporary file)
// when change returns true; the lock is held throughout so processes do not lose each other's
// mounts. Returns what change returned, or false when the table could not be written.
bool update_registry_mounts(const std::string& machine_dir,
                            const std::function<bool(RegistryMountTable&)>& change);
