#include "paths.hpp"
#include "host_path.h"
#include "pc.hpp"
#include "pc_cache.hpp"
#include "programs_folder.hpp"
#include "redirection.hpp"
#include "win32_text.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace win32 {
namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Parts of a path, viewed in the text they come from.
using Parts = std::vector<std::string_view>;

// Calls visit with each part between separators, empty ones skipped.
template <typename Visit> void for_each_part(std::string_view path, Visit visit) {
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        if (end > start)
            visit(path.substr(start, end - start));
        start = end + 1;
    }
}

Parts split(std::string_view path) {
    Parts parts;
    for_each_part(path, [&](std::string_view part) { parts.push_back(part); });
    return parts;
}

// Adds a part below those kept, dropping "." and trailing dots and blanks of a part, and taking
// ".." back one part but never above the root.
void keep(std::string_view part, Parts& kept) {
    if (part == ".")
        return;
    if (part == "..") {
        if (!kept.empty())
            kept.pop_back();
        return;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' '))
        part.remove_suffix(1);
    if (!part.empty())
        kept.push_back(part);
}

void keep_all(std::string_view path, Parts& kept) {
    for_each_part(path, [&](std::string_view part) { keep(part, kept); });
}

std::string joined(std::string_view root, const Parts& kept, bool trailing_separator) {
    size_t size = root.size() + kept.size() + 1;
    for (std::string_view part : kept)
        size += part.size();
    std::string path;
    path.reserve(size);
    path += root;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i)
            path += '\\';
        path += kept[i];
    }
    if (trailing_separator && !kept.empty())
        path += '\\';
    return path;
}

// A host path ready for a name below it.
void end_with_separator(std::string& path) {
    if (path.empty() || path.back() != '/')
        path += '/';
}

// A host path with a name added below it.
void append_name(std::string& path, std::string_view name) {
    end_with_separator(path);
    path += name;
}

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Every code page of the PC keeps the bytes below 0x80 as ASCII has them.
std::string convert(std::string_view text, UINT from, UINT to) {
    if (is_ascii(text))
        return std::string(text);
    int wide_size =
        MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(wide_size));
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        wide_size);
    int size = WideCharToMultiByte(to, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(to, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
    return out;
}

// Appends text in another code page; ASCII text, the same in every one, as it stands.
void append_converted(std::string& out, std::string_view text, UINT from, UINT to) {
    if (is_ascii(text))
        out += text;
    else
        out += convert(text, from, to);
}

// A name in a form that compares equal for the same name in another case, as Windows compares
// file names (Latin and Cyrillic letters).
std::u16string folded(const std::string& utf8) {
    std::u16string out;
    if (is_ascii(utf8)) {
        for (char c : utf8)
            out += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
        return out;
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    for (WCHAR c : wide) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<WCHAR>(c - 0x20);
        else if (c >= 0x430 && c <= 0x44F)
            c = static_cast<WCHAR>(c - 0x20);
        else if (c >= 0x450 && c <= 0x45F)
            c = static_cast<WCHAR>(c - 0x50);
        out += static_cast<char16_t>(c);
    }
    return out;
}

// A folder's entries by their case-folded names, and the folder's identity and time when they
// were listed: a folder that changed since is listed again. Folded names that more than one
// entry has (the host's names differ in case only) are kept apart.
struct FolderNames {
    ino_t inode = 0;
    int64_t modified_ns = -1;
    std::unordered_map<std::u16string, std::string> by_folded;
    std::unordered_set<std::u16string> shared;
};

std::mutex folders_mutex;
std::map<std::string, FolderNames> folders;

int64_t modified_ns(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FolderNames list_folder(const std::string& dir, const struct stat& st) {
    FolderNames names;
    names.inode = st.st_ino;
    names.modified_ns = modified_ns(st);
    DIR* listing = ::opendir(dir.c_str());
    if (!listing)
        return names;
    while (const struct dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::u16string key = folded(name);
        if (!names.by_folded.emplace(key, std::move(name)).second)
            names.shared.insert(std::move(key));
    }
    ::closedir(listing);
    return names;
}

bool is_current(const FolderNames& names, const struct stat& st) {
    return names.inode == st.st_ino && names.modified_ns == modified_ns(st);
}

// The listed entry of name, when it is the only one of that name in any case; folders_mutex
// held.
const std::string* only_entry(const FolderNames& names, const std::string& name) {
    const std::u16string wanted = folded(name);
    const auto found = names.by_folded.find(wanted);
    if (found == names.by_folded.end() || names.shared.count(wanted))
        return nullptr;
    return &found->second;
}

// The entry for name in dir's list, when the list is current for dir's stat st and the entry is
// the only one of that name in any case; no look-up of the folder's own.
std::optional<std::string> listed_entry(const std::string& dir, const struct stat& st,
                                        const std::string& name) {
    std::lock_guard<std::mutex> hold(folders_mutex);
    const auto listed = folders.find(dir);
    if (listed == folders.end() || !is_current(listed->second, st))
        return std::nullopt;
    const std::string* entry = only_entry(listed->second, name);
    return entry ? std::optional<std::string>(*entry) : std::nullopt;
}

// The host path that the folders' entries, as last listed, give to a name typed in another case
// than on disk; nullopt when they change no part. Each part of such a path that exists is an
// entry of the typed name without regard to case, so a path that exists needs no check of the
// listings: any that changed since lead to a path that does not.
std::optional<std::string> listed_candidate(std::string host,
                                            const std::vector<std::string>& names) {
    bool changed = false;
    std::lock_guard<std::mutex> hold(folders_mutex);
    for (const std::string& name : names) {
        const auto listed = folders.find(host);
        const std::string* entry =
            listed == folders.end() ? nullptr : only_entry(listed->second, name);
        changed = changed || (entry && *entry != name);
        append_name(host, entry ? *entry : name);
    }
    if (!changed)
        return std::nullopt;
    return host;
}

// The entry of dir (whose stat is st) whose name equals name without regard to case, when there
// is one. A name not in the list lists the folder again, in case it changed within the same
// tick of its time.
std::optional<std::string> find_entry(const std::string& dir, const struct stat& st,
                                      const std::string& name) {
    const std::u16string wanted = folded(name);
    std::lock_guard<std::mutex> hold(folders_mutex);
    FolderNames& names = folders[dir];
    if (!is_current(names, st) || !names.by_folded.count(wanted))
        names = list_folder(dir, st);
    const auto found = names.by_folded.find(wanted);
    if (found == names.by_folded.end())
        return std::nullopt;
    return found->second;
}

// A folder whose paths lead elsewhere than its drive's folder: its drive and its parts below
// the root, case-folded.
struct SpecialFolder {
    char drive = 0;
    std::vector<std::u16string> parts;
};

SpecialFolder special_folder(const std::string& path) {
    SpecialFolder folder;
    const Parts parts = split(path);
    if (parts.empty())
        return folder;
    folder.drive = upper(parts[0][0]);
    for (size_t i = 1; i < parts.size(); ++i)
        folder.parts.push_back(folded(convert(parts[i], CP_ACP, CP_UTF8)));
    return folder;
}

// Whether a part of a Windows path names the folder whose case-folded name is given.
bool same_name(std::string_view part, const std::u16string& folded_name) {
    if (!is_ascii(part))
        return folded(convert(part, CP_ACP, CP_UTF8)) == folded_name;
    if (part.size() != folded_name.size())
        return false;
    for (size_t i = 0; i < part.size(); ++i)
        if (static_cast<char16_t>(upper(part[i])) != folded_name[i])
            return false;
    return true;
}

// Whether the parts of a path on drive start with the folder's.
bool holds(const SpecialFolder& folder, char drive, const Parts& parts) {
    if (!folder.drive || folder.drive != drive || folder.parts.size() > parts.size())
        return false;
    for (size_t i = 0; i < folder.parts.size(); ++i)
        if (!same_name(parts[i], folder.parts[i]))
            return false;
    return true;
}

// The program folder, the system folder and the parts below the root that the system folder
// leads to under redirection. Formed once for the PC the process uses.
struct SpecialFolders {
    SpecialFolder program;
    SpecialFolder system;
    std::vector<std::string> wow;
};

PcCache<SpecialFolders> special;

const SpecialFolders& special_folders() {
    return special.get([] {
        const machine::Config& config = pc().config();
        SpecialFolders made;
        made.program = special_folder(config.program_dir);
        made.system = special_folder(config.system_dir);
        const std::string wow_dir = config.windows_dir + "\\SysWOW64";
        const Parts wow = split(wow_dir);
        if (!wow.empty())
            made.wow.assign(wow.begin() + 1, wow.end());
        return made;
    });
}

// A host path with the host name of a Windows path's part added below it.
void append_part(std::string& path, std::string_view part) {
    end_with_separator(path);
    append_converted(path, part, CP_ACP, CP_UTF8);
}

// The canonical forms of folders the process looked at, each with the identity of the folder it
// led to: a link re-pointed since leads to another folder and is followed again.
struct CanonicalFolder {
    dev_t device = 0;
    ino_t inode = 0;
    std::string canonical;
};

std::mutex canonical_mutex;
std::unordered_map<std::string, CanonicalFolder> canonical_folders;

bool is_link(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
}

std::optional<std::string> weakly_canonical(const std::string& host) {
    std::error_code error;
    std::string canonical = fs::weakly_canonical(host, error).string();
    if (error)
        return std::nullopt;
    return canonical;
}

// weakly_canonical(host), with the folder's part taken from the cache when the folder is the
// same: a file that is no link needs one stat of its folder (and one of itself unless link
// says what it is).
std::optional<std::string> canonical_path(const std::string& host, std::optional<bool> link) {
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return weakly_canonical(host);
    const std::string folder = host.substr(0, slash);
    const std::string_view name = std::string_view(host).substr(slash + 1);
    struct stat folder_st;
    if (name.empty() || name == "." || name == ".." || ::stat(folder.c_str(), &folder_st) != 0 ||
        (link ? *link : is_link(host)))
        return weakly_canonical(host);
    std::lock_guard<std::mutex> hold(canonical_mutex);
    CanonicalFolder& known = canonical_folders[folder];
    if (known.canonical.empty() || known.device != folder_st.st_dev ||
        known.inode != folder_st.st_ino) {
        std::error_code error;
        std::string canonical = fs::canonical(folder, error).string();
        if (error)
            return std::nullopt;
        known = CanonicalFolder{folder_st.st_dev, folder_st.st_ino, std::move(canonical)};
    }
    std::string path = known.canonical;
    append_name(path, name);
    return path;
}

// A canonical host folder that Windows paths start from, and its Windows root.
struct Root {
    std::string canonical; // without a trailing '/', but for "/" itself
    std::string windows;
};

// The programs folder first, then the drives. Formed once for the PC the process uses.
using Roots = std::vector<Root>;

PcCache<Roots> roots;

void add_root(Roots& made, const fs::path& folder, const std::string& windows) {
    std::error_code error;
    std::string canonical = fs::weakly_canonical(folder, error).string();
    if (error)
        return;
    while (canonical.size() > 1 && canonical.back() == '/')
        canonical.pop_back();
    made.push_back(Root{std::move(canonical), windows});
}

const Roots& canonical_roots() {
    return roots.get([] {
        Roots made;
        add_root(made, programs_folder(), pc().config().program_dir);
        for (const machine::Drive& drive : pc().config().drives)
            add_root(made, pc().drive_dir(drive.letter), std::string(1, drive.letter) + ":\\");
        return made;
    });
}

// Read by every relative name from any thread, set seldom.
std::shared_mutex current_mutex;
std::optional<std::string> current;

const bool registered = (on_reset([] {
                             {
                                 std::unique_lock<std::shared_mutex> hold(current_mutex);
                                 current.reset();
                             }
                             roots.reset();
                             special.reset();
                             {
                                 std::lock_guard<std::mutex> hold(canonical_mutex);
                                 canonical_folders.clear();
                             }
                             std::lock_guard<std::mutex> hold(folders_mutex);
                             folders.clear();
                         }),
                         true);

// What path leads to, links followed, and whether path itself is a link: false (and the file
// marked missing) when it leads nowhere.
bool look_at(const std::string& path, HostFile& file) {
    file.exists = ::lstat(path.c_str(), &file.st) == 0;
    file.link = file.exists && S_ISLNK(file.st.st_mode);
    if (file.link)
        file.exists = ::stat(path.c_str(), &file.st) == 0;
    return file.exists;
}

// The host folder and the Windows parts below it that a full path names; parts may come to
// view the wow parts of folders.
std::string host_base(Parts& parts, char drive, const SpecialFolders& folders) {
    if (holds(folders.program, drive, parts)) {
        parts.erase(parts.begin(), parts.begin() + static_cast<long>(folders.program.parts.size()));
        return programs_folder();
    }
    if (redirection_active() && holds(folders.system, drive, parts)) {
        parts.erase(parts.begin(), parts.begin() + static_cast<long>(folders.system.parts.size()));
        parts.insert(parts.begin(), folders.wow.begin(), folders.wow.end());
    }
    return pc().drive_dir(drive);
}

// The Windows path below root of a canonical host path below the canonical folder base.
std::optional<std::string> below(std::string_view host, const Root& base) {
    const std::string& folder = base.canonical;
    if (host.compare(0, folder.size(), folder) != 0)
        return std::nullopt;
    const std::string_view rest = host.substr(folder.size());
    if (!rest.empty() && rest[0] != '/' && folder.back() != '/')
        return std::nullopt;
    std::string path = base.windows;
    path.reserve(path.size() + rest.size());
    bool upward = false;
    for_each_part(rest, [&](std::string_view part) {
        upward = upward || part == "..";
        if (part == ".")
            return;
        if (path.back() != '\\')
            path += '\\';
        append_converted(path, part, CP_UTF8, CP_ACP);
    });
    if (upward)
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::string> full_path(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    const bool trailing = is_separator(name.back());
    if (name.size() >= 4 && name.compare(0, 4, "\\\\?\\") == 0)
        return name;
    Parts kept;
    kept.reserve(16);
    if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
        // A device ("\\.\X:") or UNC name: the first two parts form the root.
        const Parts parts = split(name);
        if (parts.size() < 2)
            return "\\\\" + std::string(parts.empty() ? std::string_view() : parts[0]);
        std::string root = "\\\\" + std::string(parts[0]) + "\\" + std::string(parts[1]);
        for (size_t i = 2; i < parts.size(); ++i)
            keep(parts[i], kept);
        return joined(parts.size() == 2 ? root : root + "\\", kept, trailing);
    }
    const std::string cwd = current_directory();
    std::string base;
    std::string_view rest = name;
    if (name.size() >= 2 && is_drive_letter(name[0]) && name[1] == ':') {
        const char drive = upper(name[0]);
        rest.remove_prefix(2);
        if (rest.empty() || !is_separator(rest[0]))
            base = upper(cwd[0]) == drive ? cwd : std::string(1, drive) + ":\\";
        else
            base = std::string(1, drive) + ":\\";
    } else if (is_separator(name[0])) {
        base = cwd.substr(0, 3);
    } else {
        base = cwd;
    }
    keep_all(std::string_view(base).substr(3), kept);
    keep_all(rest, kept);
    return joined(std::string_view(base).substr(0, 3), kept, trailing);
}

HostFile look_up(const std::string& full) {
    HostFile file;
    std::string_view path = full;
    if (path.compare(0, 4, "\\\\?\\") == 0)
        path.remove_prefix(4);
    if (path.size() < 2 || !is_drive_letter(path[0]) || path[1] != ':')
        return file;
    const char drive = upper(path[0]);
    // Even a name that skipped full-path forming never leads out of the drive's folder.
    Parts parts;
    parts.reserve(16);
    keep_all(path.substr(2), parts);
    std::string host = host_base(parts, drive, special_folders());
    // A name written as it is on disk takes one look-up.
    std::string whole = host;
    whole.reserve(whole.size() + path.size());
    for (std::string_view part : parts)
        append_part(whole, part);
    if (look_at(whole, file)) {
        file.path = std::move(whole);
        return file;
    }
    std::vector<std::string> names;
    for (std::string_view part : parts)
        names.push_back(convert(part, CP_ACP, CP_UTF8));
    // Else the folders' entries as last listed, when they name a file.
    auto candidate = listed_candidate(host, names);
    if (candidate && look_at(*candidate, file)) {
        file.path = std::move(*candidate);
        return file;
    }
    // Else a part at a time: the name as written, else the folder's entry in another case.
    bool folder = look_at(host, file) && S_ISDIR(file.st.st_mode);
    for (const std::string& name : names) {
        const size_t parent_size = host.size();
        if (!folder) {
            append_name(host, name);
            file.exists = false;
            continue;
        }
        const struct stat folder_st = file.st;
        // A folder listed since it last changed names the entry at once.
        const auto listed = listed_entry(host, folder_st, name);
        append_name(host, listed ? *listed : name);
        if (listed && look_at(host, file)) {
            folder = S_ISDIR(file.st.st_mode);
            continue;
        }
        host.resize(parent_size);
        append_name(host, name);
        if (look_at(host, file)) {
            folder = S_ISDIR(file.st.st_mode);
            continue;
        }
        host.resize(parent_size);
        const auto entry = find_entry(host, folder_st, name);
        append_name(host, entry ? *entry : name);
        folder = entry && look_at(host, file) && S_ISDIR(file.st.st_mode);
    }
    file.path = std::move(host);
    return file;
}

std::string to_host(const std::string& full) {
    return look_up(full).path;
}

std::optional<std::string> from_host(const std::string& host, std::optional<bool> link) {
    const std::optional<std::string> real = canonical_path(host, link);
    if (!real)
        return std::nullopt;
    for (const Root& root : canonical_roots())
        if (auto inside = below(*real, root))
            return inside;
    return std::nullopt;
}

std::string current_directory() {
    {
        std::shared_lock<std::shared_mutex> read(current_mutex);
        if (current)
            return *current;
    }
    std::error_code error;
    const auto inside = from_host(fs::current_path(error).string());
    std::unique_lock<std::shared_mutex> hold(current_mutex);
    if (!current)
        current = inside ? *inside : pc().config().current_dir;
    return *current;
}

void set_current_directory(const std::string& full) {
    std::unique_lock<std::shared_mutex> hold(current_mutex);
    current = full;
}

std::string module_file_name() {
    return pc().config().program_dir + "\\" +
           convert(fs::read_symlink("/proc/self/exe").filename().string(), CP_UTF8, CP_ACP);
}

} // namespace win32

std::string host_path(const std::string& windows_path) {
    auto full = win32::full_path(windows_path);
    return full ? win32::to_host(*full) : std::string();
}
