#include "registry_store.hpp"

#include "file_changes.hpp"
#include "paths.hpp"
#include "pc.hpp"
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Paths here are in the form registry_join gives them: names with one '\\' between them, none
// empty, so that a path is compared and cut as a whole string, without splitting it into names.

const char* const ROOT_NAMES[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

bool is_root_name(std::string_view name) {
    return std::any_of(std::begin(ROOT_NAMES), std::end(ROOT_NAMES),
                       [&](const char* root) { return registry_names_equal(name, root); });
}

// Appends the names of more to a joined path.
void append_names(std::string& path, std::string_view more) {
    for (size_t start = 0; start < more.size();) {
        size_t end = std::min(more.find('\\', start), more.size());
        if (end > start) {
            if (!path.empty())
                path += '\\';
            path.append(more, start, end - start);
        }
        start = end + 1;
    }
}

// True when the joined path prefix names path itself or a key below it (whole names, any letter
// case).
bool joined_within(std::string_view path, std::string_view prefix) {
    if (prefix.size() > path.size())
        return false;
    const bool whole =
        prefix.empty() || prefix.size() == path.size() || path[prefix.size()] == '\\';
    return whole && registry_names_equal(path.substr(0, prefix.size()), prefix);
}

// The names of a joined path below a prefix it is within.
std::string_view names_below_prefix(std::string_view path, std::string_view prefix) {
    return prefix.empty() ? path : path.substr(std::min(prefix.size() + 1, path.size()));
}

// The mount table with its keys joined once: every lookup compares its path with all of them.
struct PreparedMounts {
    RegistryMountTable table;
    std::vector<std::string> mount_keys; // of table.mounts, in order
    std::vector<std::string> link_keys;  // of table.links, in order
    std::vector<std::string> link_targets;

    explicit PreparedMounts(RegistryMountTable read) : table(std::move(read)) {
        for (const RegistryMount& mount : table.mounts)
            mount_keys.push_back(registry_join(mount.key, ""));
        for (const RegistryLink& link : table.links) {
            link_keys.push_back(registry_join(link.key, ""));
            link_targets.push_back(registry_join(link.target, ""));
        }
    }
};

// The mount that holds path: the one with the longest key that path is within; -1 for none.
int holding_mount(const PreparedMounts& mounts, std::string_view path) {
    int best = -1;
    for (size_t i = 0; i < mounts.mount_keys.size(); ++i)
        if (joined_within(path, mounts.mount_keys[i]) &&
            (best < 0 || mounts.mount_keys[i].size() > mounts.mount_keys[size_t(best)].size()))
            best = static_cast<int>(i);
    return best;
}

// Replaces the links of a joined path by their targets.
void follow_links(const PreparedMounts& mounts, std::string& path) {
    // Bounded, so that links that lead to each other cannot hang a lookup.
    for (size_t hops = 0; hops <= mounts.link_keys.size(); ++hops) {
        auto link = std::find_if(mounts.link_keys.begin(), mounts.link_keys.end(),
                                 [&](const std::string& key) { return joined_within(path, key); });
        if (link == mounts.link_keys.end())
            break;
        path = registry_join(mounts.link_targets[size_t(link - mounts.link_keys.begin())],
                             path.substr(link->size()));
    }
}

char fold_latin(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The next names on the ways of the mounts and links that lie below path, in enumeration order.
std::vector<std::string> names_below(const PreparedMounts& mounts, std::string_view path) {
    std::vector<std::string> names;
    auto add_next = [&](std::string_view below) {
        if (below.size() <= path.size() || !joined_within(below, path))
            return;
        const std::string_view next = names_below_prefix(below, path);
        const std::string_view name = next.substr(0, next.find('\\'));
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return registry_names_equal(n, name); }))
            names.emplace_back(name);
    };
    for (const std::string& key : mounts.mount_keys)
        add_next(key);
    for (const std::string& key : mounts.link_keys)
        add_next(key);
    std::sort(names.begin(), names.end(), registry_name_less);
    return names;
}

// A key above the mounts exists when it is a root or leads to a mount or link; its subkeys
// are the next names on those ways.
std::shared_ptr<const HiveKey> virtual_key(const PreparedMounts& mounts, std::string_view path) {
    std::vector<std::string> below = names_below(mounts, path);
    const size_t last = path.rfind('\\');
    const bool root = !path.empty() && last == std::string_view::npos && is_root_name(path);
    if (below.empty() && !root)
        return nullptr;
    auto key = std::make_shared<HiveKey>();
    key->name = path.substr(last == std::string_view::npos ? 0 : last + 1);
    for (const std::string& name : below)
        key->subkeys.push_back(HiveKey{name, {}, {}});
    return key;
}

void sort_subkeys(HiveKey& key) {
    std::stable_sort(
        key.subkeys.begin(), key.subkeys.end(),
        [](const HiveKey& a, const HiveKey& b) { return registry_name_less(a.name, b.name); });
    for (HiveKey& subkey : key.subkeys)
        sort_subkeys(subkey);
}

// A subkey of a key whose subkeys are kept in enumeration order.
const HiveKey* find_sorted_subkey(const HiveKey& key, std::string_view name) {
    auto found = std::lower_bound(
        key.subkeys.begin(), key.subkeys.end(), name,
        [](const HiveKey& k, std::string_view n) { return registry_name_less(k.name, n); });
    if (found == key.subkeys.end() || !registry_names_equal(found->name, name))
        return nullptr;
    return &*found;
}

// Walks the names of a joined path through subkeys kept in enumeration order.
const HiveKey* find_sorted_path(const HiveKey& root, std::string_view path) {
    const HiveKey* key = &root;
    for (size_t start = 0; key && start < path.size();) {
        const size_t end = std::min(path.find('\\', start), path.size());
        key = find_sorted_subkey(*key, path.substr(start, end - start));
        start = end + 1;
    }
    return key;
}

// The kernel reads hive files: a 32-bit caller's view of System32 does not apply to them.
std::string host_path_unredirected(const std::string& windows_path) {
    const DWORD last_error = GetLastError();
    PVOID redirection = nullptr;
    const bool disabled = Wow64DisableWow64FsRedirection(&redirection);
    std::string host = win32::to_host(windows_path);
    if (disabled)
        Wow64RevertWow64FsRedirection(redirection);
    SetLastError(last_error);
    return host;
}

// What tells one content of a file from another: a save through a temporary file gives a new
// inode, an edit in place a new size or modification time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1; // -1: no such file
    int64_t modified_ns = 0;

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified_ns == o.modified_ns;
    }
};

FileStamp stamp_of(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modified_ns =
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

// A file parsed once per process and again only when it changed since. seen is the count of
// changes in the watched folders when the stamp was taken: while it stays, the file is not looked
// at again.
template <class Content> struct Parsed {
    FileStamp stamp;
    uint64_t seen = win32::UNWATCHED_FILE;
    std::shared_ptr<const Content> content;

    bool current(uint64_t changes) const {
        return content && seen != win32::UNWATCHED_FILE && seen == changes;
    }
};

std::mutex cache_lock;
std::map<std::string, Parsed<PreparedMounts>> mount_tables; // by machine folder
std::map<std::string, Parsed<HiveKey>> hives;               // by host path
// Host files of the hives on the PC's drives, by machine folder, then Windows path: resolving a
// name walks the host's folders, so it is done again only when the file is no longer there.
std::map<std::string, std::map<std::string, std::string>> hive_hosts;

// The host file last resolved for a hive's name; none when there is none. Takes cache_lock held.
const std::string* known_hive_host(const std::string& machine_dir, const std::string& hive) {
    auto machine = hive_hosts.find(machine_dir);
    if (machine == hive_hosts.end())
        return nullptr;
    auto host = machine->second.find(hive);
    return host == machine->second.end() ? nullptr : &host->second;
}

// A reset stands for a new process, which has resolved no names yet.
const bool hosts_forgotten_on_reset = (win32::on_reset([] {
                                           std::lock_guard<std::mutex> hold(cache_lock);
                                           hive_hosts.clear();
                                       }),
                                       true);

// The mount table, looked at again only after a change in the folders watched (changes is the
// count at the start of the lookup).
std::shared_ptr<const PreparedMounts> mount_table(const std::string& machine_dir,
                                                  uint64_t changes) {
    {
        std::lock_guard<std::mutex> hold(cache_lock);
        auto cached = mount_tables.find(machine_dir);
        if (cached != mount_tables.end() && cached->second.current(changes))
            return cached->second.content;
    }
    const std::string file = registry_state_dir(machine_dir) + "/mounts";
    const uint64_t seen = win32::watch_file(file);
    const FileStamp stamp = stamp_of(file);
    std::lock_guard<std::mutex> hold(cache_lock);
    Parsed<PreparedMounts>& cached = mount_tables[machine_dir];
    if (!cached.content || !(cached.stamp == stamp))
        cached = {stamp, seen,
                  std::make_shared<const PreparedMounts>(read_registry_mounts(machine_dir))};
    else
        cached.seen = seen;
    return cached.content;
}

// The host file of a mount's hive with its stamp and the count of changes before the stamp was
// taken, resolved afresh when the file last resolved for that name has gone.
std::string hive_host(const std::string& machine_dir, const std::string& hive, FileStamp& stamp,
                      uint64_t& seen) {
    std::string host;
    {
        std::lock_guard<std::mutex> hold(cache_lock);
        if (const std::string* known = known_hive_host(machine_dir, hive))
            host = *known;
    }
    if (!host.empty()) {
        seen = win32::watch_file(host);
        stamp = stamp_of(host);
        if (stamp.size >= 0)
            return host;
    }
    host = registry_hive_host_path(hive);
    seen = win32::watch_file(host);
    stamp = stamp_of(host);
    std::lock_guard<std::mutex> hold(cache_lock);
    hive_hosts[machine_dir][hive] = host;
    return host;
}

// The root key of a mount's hive file; none when it is missing or not a hive. Looked at again
// only after a change in the folders watched.
std::shared_ptr<const HiveKey> hive_root(const std::string& machine_dir, const std::string& hive,
                                         uint64_t changes) {
    {
        std::lock_guard<std::mutex> hold(cache_lock);
        const std::string* host = known_hive_host(machine_dir, hive);
        auto cached = host ? hives.find(*host) : hives.end();
        if (cached != hives.end() && cached->second.current(changes))
            return cached->second.content;
    }
    FileStamp stamp;
    uint64_t seen = win32::UNWATCHED_FILE;
    const std::string host_path = hive_host(machine_dir, hive, stamp, seen);
    std::lock_guard<std::mutex> hold(cache_lock);
    auto cached = hives.find(host_path);
    if (cached != hives.end() && cached->second.stamp == stamp) {
        cached->second.seen = seen;
        return cached->second.content;
    }
    auto root = std::make_shared<HiveKey>();
    if (read_hive_file(host_path, *root) != HiveFileStatus::ok) {
        hives.erase(host_path);
        return nullptr;
    }
    sort_subkeys(*root);
    hives[host_path] = {stamp, seen, root};
    return root;
}

} // namespace

const std::string& registry_machine_dir() {
    return win32::pc().dir();
}

std::string registry_hive_host_path(const std::string& hive) {
    if (hive.find(':') != std::string::npos)
        return host_path_unredirected(hive);
    return registry_state_dir(registry_machine_dir()) + "/" + hive;
}

std::string registry_join(std::string_view path, std::string_view more) {
    std::string joined;
    joined.reserve(path.size() + more.size() + 1);
    append_names(joined, path);
    append_names(joined, more);
    return joined;
}

bool registry_path_within(const std::string& path, const std::string& prefix) {
    return joined_within(registry_join(path, ""), registry_join(prefix, ""));
}

RegistryKeyLookup registry_lookup(const std::string& full_path) {
    RegistryKeyLookup result;
    const std::string& machine_dir = registry_machine_dir();
    const uint64_t changes = win32::file_changes();
    const auto mounts = mount_table(machine_dir, changes);
    result.path = registry_join(full_path, "");
    follow_links(*mounts, result.path);
    const std::string& path = result.path;
    const int mount = holding_mount(*mounts, path);
    if (mount < 0) {
        result.key = virtual_key(*mounts, path);
        result.error = result.key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        return result;
    }
    const auto root = hive_root(machine_dir, mounts->table.mounts[size_t(mount)].hive, changes);
    if (!root) {
        result.error = ERROR_BADDB;
        return result;
    }
    const std::string& mount_key = mounts->mount_keys[size_t(mount)];
    const HiveKey* key = find_sorted_path(*root, names_below_prefix(path, mount_key));
    if (!key) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    result.key = std::shared_ptr<const HiveKey>(root, key);
    for (const std::string& name : names_below(*mounts, path))
        if (!find_sorted_subkey(*key, name))
            result.linked_subkeys.push_back(name);
    result.error = ERROR_SUCCESS;
    return result;
}

bool registry_name_less(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(fold_latin(x)) <
               static_cast<unsigned char>(fold_latin(y));
    });
}

std::string RegistryKeyLookup::subkey_name(size_t index) const {
    if (linked_subkeys.empty())
        return key->subkeys[index].name;
    std::vector<std::string> names = linked_subkeys;
    for (const HiveKey& subkey : key->subkeys)
        names.push_back(subkey.name);
    std::sort(names.begin(), names.end(), registry_name_less);
    return names[index];
}
