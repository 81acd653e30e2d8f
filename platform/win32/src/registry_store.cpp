#include "registry_store.hpp"

#include "paths.hpp"
#include "pc.hpp"
#include "windows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace {

const char* const ROOT_NAMES[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

bool is_root_name(const std::string& name) {
    return std::any_of(std::begin(ROOT_NAMES), std::end(ROOT_NAMES),
                       [&](const char* root) { return registry_names_equal(name, root); });
}

size_t part_count(const std::string& path) {
    return registry_path_parts(path).size();
}

// The mount that holds path: the one with the longest key that path is within.
const RegistryMount* holding_mount(const RegistryMountTable& table, const std::string& path) {
    const RegistryMount* best = nullptr;
    for (const RegistryMount& mount : table.mounts)
        if (registry_path_within(path, mount.key) &&
            (!best || part_count(mount.key) > part_count(best->key)))
            best = &mount;
    return best;
}

std::string inner_path(const std::string& path, const std::string& prefix) {
    std::vector<std::string> parts = registry_path_parts(path);
    std::string inner;
    for (size_t i = part_count(prefix); i < parts.size(); ++i)
        inner = registry_join(inner, parts[i]);
    return inner;
}

char fold_latin(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The next names on the ways of the mounts and links that lie below path, in enumeration order.
std::vector<std::string> names_below(const RegistryMountTable& table, const std::string& path) {
    const size_t depth = part_count(path);
    std::vector<std::string> names;
    auto add_next = [&](const std::string& below) {
        std::vector<std::string> below_parts = registry_path_parts(below);
        if (below_parts.size() <= depth || !registry_path_within(below, path))
            return;
        const std::string& name = below_parts[depth];
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return registry_names_equal(n, name); }))
            names.push_back(name);
    };
    for (const RegistryMount& mount : table.mounts)
        add_next(mount.key);
    for (const RegistryLink& link : table.links)
        add_next(link.key);
    std::sort(names.begin(), names.end(), registry_name_less);
    return names;
}

// A key above the mounts exists when it is a root or leads to a mount or link; its subkeys
// are the next names on those ways.
std::shared_ptr<const HiveKey> virtual_key(const RegistryMountTable& table,
                                           const std::string& path) {
    std::vector<std::string> parts = registry_path_parts(path);
    std::vector<std::string> below = names_below(table, path);
    if (below.empty() && !(parts.size() == 1 && is_root_name(parts[0])))
        return nullptr;
    auto key = std::make_shared<HiveKey>();
    if (!parts.empty())
        key->name = parts.back();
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

// Walks a path through subkeys kept in enumeration order.
const HiveKey* find_sorted_path(const HiveKey& root, const std::string& path) {
    const HiveKey* key = &root;
    for (const std::string& part : registry_path_parts(path)) {
        auto found = std::lower_bound(key->subkeys.begin(), key->subkeys.end(), part,
                                      [](const HiveKey& k, const std::string& name) {
                                          return registry_name_less(k.name, name);
                                      });
        if (found == key->subkeys.end() || !registry_names_equal(found->name, part))
            return nullptr;
        key = &*found;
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

// A file parsed once per process and again only when it changed since.
template <class Content> struct Parsed {
    FileStamp stamp;
    std::shared_ptr<const Content> content;
};

std::mutex cache_lock;
std::map<std::string, Parsed<RegistryMountTable>> mount_tables; // by machine folder
std::map<std::string, Parsed<HiveKey>> hives;                   // by host path

std::shared_ptr<const RegistryMountTable> mount_table(const std::string& machine_dir) {
    const FileStamp stamp = stamp_of(registry_state_dir(machine_dir) + "/mounts");
    std::lock_guard<std::mutex> hold(cache_lock);
    Parsed<RegistryMountTable>& cached = mount_tables[machine_dir];
    if (!cached.content || !(cached.stamp == stamp))
        cached = {stamp,
                  std::make_shared<const RegistryMountTable>(read_registry_mounts(machine_dir))};
    return cached.content;
}

// The root key of a hive file; none when it is missing or not a hive.
std::shared_ptr<const HiveKey> hive_root(const std::string& host_path) {
    const FileStamp stamp = stamp_of(host_path);
    std::lock_guard<std::mutex> hold(cache_lock);
    auto cached = hives.find(host_path);
    if (cached != hives.end() && cached->second.stamp == stamp)
        return cached->second.content;
    auto root = std::make_shared<HiveKey>();
    if (read_hive_file(host_path, *root) != HiveFileStatus::ok) {
        hives.erase(host_path);
        return nullptr;
    }
    sort_subkeys(*root);
    hives[host_path] = {stamp, root};
    return root;
}

} // namespace

std::string registry_machine_dir() {
    return win32::pc().dir();
}

std::string registry_hive_host_path(const std::string& hive) {
    if (hive.find(':') != std::string::npos)
        return host_path_unredirected(hive);
    return registry_state_dir(registry_machine_dir()) + "/" + hive;
}

std::string registry_join(const std::string& path, const std::string& more) {
    std::string joined;
    for (const std::string* text : {&path, &more})
        for (const std::string& part : registry_path_parts(*text))
            joined += (joined.empty() ? "" : "\\") + part;
    return joined;
}

bool registry_path_within(const std::string& path, const std::string& prefix) {
    std::vector<std::string> parts = registry_path_parts(path);
    std::vector<std::string> prefix_parts = registry_path_parts(prefix);
    return prefix_parts.size() <= parts.size() &&
           std::equal(prefix_parts.begin(), prefix_parts.end(), parts.begin(),
                      registry_names_equal);
}

std::string registry_follow_links(const RegistryMountTable& table, const std::string& path) {
    std::string followed = path;
    // Bounded, so that links that lead to each other cannot hang a lookup.
    for (size_t hops = 0; hops <= table.links.size(); ++hops) {
        auto link =
            std::find_if(table.links.begin(), table.links.end(), [&](const RegistryLink& l) {
                return registry_path_within(followed, l.key);
            });
        if (link == table.links.end())
            break;
        followed = registry_join(link->target, inner_path(followed, link->key));
    }
    return followed;
}

RegistryKeyLookup registry_lookup(const std::string& full_path) {
    RegistryKeyLookup result;
    const auto mounts = mount_table(registry_machine_dir());
    const RegistryMountTable& table = *mounts;
    result.path = registry_follow_links(table, full_path);
    const std::string& path = result.path;
    const RegistryMount* mount = holding_mount(table, path);
    if (!mount) {
        result.key = virtual_key(table, path);
        result.error = result.key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        return result;
    }
    const auto root = hive_root(registry_hive_host_path(mount->hive));
    if (!root) {
        result.error = ERROR_BADDB;
        return result;
    }
    const HiveKey* key = find_sorted_path(*root, inner_path(path, mount->key));
    if (!key) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    result.key = std::shared_ptr<const HiveKey>(root, key);
    for (const std::string& name : names_below(table, path))
        if (!find_sorted_path(*key, name))
            result.linked_subkeys.push_back(name);
    result.error = ERROR_SUCCESS;
    return result;
}

bool registry_name_less(const std::string& a, const std::string& b) {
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
