// The mount table is text, one entry a line: "mount<TAB>key<TAB>hive" or "link<TAB>key<TAB>target".
#include "registry_mounts.hpp"

#include "registry_hive.hpp"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An exclusive lock on registry/lock for the life of the object.
class RegistryLock {
public:
    // Creates the state folder if needed, ignoring errors, and opens or creates the lock file.
    // flock then blocks until no other process holds the lock.
    explicit RegistryLock(const std::string& state_dir) {
        std::error_code ignored;
        std::filesystem::create_directories(state_dir, ignored);
        fd_ = ::open((state_dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    // Closing the descriptor releases the lock.
    ~RegistryLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies would close the same descriptor twice.
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    int fd_ = -1;
};

std::string mounts_file(const std::string& machine_dir) {
    return registry_state_dir(machine_dir) + "/mounts";
}

// A missing or unreadable file gives an empty table. A line needs three tab-separated fields, and
// the third takes the rest of the line. Shorter lines and unknown kinds are skipped, and entries
// keep their file order.
RegistryMountTable read_table(const std::string& path) {
    RegistryMountTable table;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, key, target;
        if (!std::getline(fields, kind, '\t') || !std::getline(fields, key, '\t') ||
            !std::getline(fields, target))
            continue;
        if (kind == "mount")
            table.mounts.push_back({key, target});
        else if (kind == "link")
            table.links.push_back({key, target});
    }
    return table;
}

// Writes mounts then links to a .tmp file and renames it over path only after a successful flush.
bool write_table(const std::string& path, const RegistryMountTable& table) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const RegistryMount& mount : table.mounts)
            out << "mount\t" << mount.key << '\t' << mount.hive << '\n';
        for (const RegistryLink& link : table.links)
            out << "link\t" << link.key << '\t' << link.target << '\n';
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

// Returns the first mount whose key matches in any ASCII letter case, or null; find_mount_of_hive
// matches the hive the same way.
const RegistryMount* RegistryMountTable::find_mount(const std::string& key) const {
    for (const RegistryMount& mount : mounts)
        if (registry_names_equal(mount.key, key))
            return &mount;
    return nullptr;
}

const RegistryMount* RegistryMountTable::find_mount_of_hive(const std::string& hive) const {
    for (const RegistryMount& mount : mounts)
        if (registry_names_equal(mount.hive, hive))
            return &mount;
    return nullptr;
}

// Removes only the first matching mount and returns false when none matches.
bool RegistryMountTable::remove_mount(const std::string& key) {
    auto found = std::find_if(mounts.begin(), mounts.end(), [&](const RegistryMount& mount) {
        return registry_names_equal(mount.key, key);
    });
    if (found == mounts.end())
        return false;
    mounts.erase(found);
    return true;
}

std::string registry_state_dir(const std::string& machine_dir) {
    return machine_dir + "/registry";
}

// Takes the same lock as updates, so it waits for an update in progress to finish.
RegistryMountTable read_registry_mounts(const std::string& machine_dir) {
    RegistryLock lock(registry_state_dir(machine_dir));
    return read_table(mounts_file(machine_dir));
}

// Reads, changes and writes under one lock, so two updates can't overwrite each other's changes.
// When change returns false, nothing is written and false is returned.
bool update_registry_mounts(const std::string& machine_dir,
                            const std::function<bool(RegistryMountTable&)>& change) {
    RegistryLock lock(registry_state_dir(machine_dir));
    RegistryMountTable table = read_table(mounts_file(machine_dir));
    if (!change(table))
        return false;
    return write_table(mounts_file(machine_dir), table);
}
