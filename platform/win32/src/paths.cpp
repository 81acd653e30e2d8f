#include "paths.hpp"
#include "host_path.h"
#include "pc.hpp"
#include "redirection.hpp"
#include "win32_text.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + '\\') {
        if (!is_separator(c)) {
            part += c;
            continue;
        }
        if (!part.empty())
            parts.push_back(part);
        part.clear();
    }
    return parts;
}

// Joins parts below a root, dropping "." and trailing dots and blanks of a part, and taking ".."
// back one part but never above the root.
std::string normalise(const std::string& root, const std::vector<std::string>& parts,
                      bool trailing_separator) {
    std::vector<std::string> kept;
    for (std::string part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        while (!part.empty() && (part.back() == '.' || part.back() == ' '))
            part.pop_back();
        if (!part.empty())
            kept.push_back(part);
    }
    std::string path = root;
    for (size_t i = 0; i < kept.size(); ++i)
        path += (i ? "\\" : "") + kept[i];
    if (trailing_separator && !kept.empty())
        path += '\\';
    return path;
}

bool is_ascii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Every code page of the PC keeps the bytes below 0x80 as ASCII has them.
std::string convert(const std::string& text, UINT from, UINT to) {
    if (is_ascii(text))
        return text;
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

FolderNames list_folder(const fs::path& dir, const struct stat& st) {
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

// The entry for name in dir's list, when the list is current for dir's stat st and the entry is
// the only one of that name in any case; no look-up of the folder's own.
std::optional<std::string> listed_entry(const fs::path& dir, const struct stat& st,
                                        const std::string& name) {
    const std::u16string wanted = folded(name);
    std::lock_guard<std::mutex> hold(folders_mutex);
    const auto listed = folders.find(dir.string());
    if (listed == folders.end() || !is_current(listed->second, st) ||
        listed->second.shared.count(wanted))
        return std::nullopt;
    const auto found = listed->second.by_folded.find(wanted);
    if (found == listed->second.by_folded.end())
        return std::nullopt;
    return found->second;
}

// The entry of dir (whose stat is st) whose name equals name without regard to case, when there
// is one. A name not in the list lists the folder again, in case it changed within the same
// tick of its time.
std::optional<std::string> find_entry(const fs::path& dir, const struct stat& st,
                                      const std::string& name) {
    const std::u16string wanted = folded(name);
    std::lock_guard<std::mutex> hold(folders_mutex);
    FolderNames& names = folders[dir.string()];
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
    const std::vector<std::string> parts = split(path);
    if (parts.empty())
        return folder;
    folder.drive = upper(parts[0][0]);
    for (size_t i = 1; i < parts.size(); ++i)
        folder.parts.push_back(folded(convert(parts[i], CP_ACP, CP_UTF8)));
    return folder;
}

// Whether the parts of a path on drive start with the folder's.
bool holds(const SpecialFolder& folder, char drive, const std::vector<std::string>& parts) {
    if (!folder.drive || folder.drive != drive || folder.parts.size() > parts.size())
        return false;
    for (size_t i = 0; i < folder.parts.size(); ++i)
        if (folded(convert(parts[i], CP_ACP, CP_UTF8)) != folder.parts[i])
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

std::mutex special_mutex;
std::shared_ptr<const SpecialFolders> special;

std::shared_ptr<const SpecialFolders> special_folders() {
    std::lock_guard<std::mutex> hold(special_mutex);
    if (!special) {
        const machine::Config& config = pc().config();
        SpecialFolders made;
        made.program = special_folder(config.program_dir);
        made.system = special_folder(config.system_dir);
        const std::vector<std::string> wow = split(config.windows_dir + "\\SysWOW64");
        if (!wow.empty())
            made.wow.assign(wow.begin() + 1, wow.end());
        special = std::make_shared<const SpecialFolders>(std::move(made));
    }
    return special;
}

// The canonical forms of folders the process looked at, each with the identity of the folder it
// led to: a link re-pointed since leads to another folder and is followed again.
struct CanonicalFolder {
    dev_t device = 0;
    ino_t inode = 0;
    fs::path canonical;
};

std::mutex canonical_mutex;
std::map<std::string, CanonicalFolder> canonical_folders;

bool is_link(const fs::path& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
}

// weakly_canonical(host), with the folder's part taken from the cache when the folder is the
// same: a file that is no link needs one stat of its folder (and one of itself unless link
// says what it is).
fs::path canonical_path(const fs::path& host, std::optional<bool> link, std::error_code& error) {
    const fs::path folder = host.parent_path();
    struct stat folder_st;
    if (host.filename().empty() || folder.empty() || ::stat(folder.c_str(), &folder_st) != 0 ||
        (link ? *link : is_link(host)))
        return fs::weakly_canonical(host, error);
    std::lock_guard<std::mutex> hold(canonical_mutex);
    CanonicalFolder& known = canonical_folders[folder.string()];
    if (known.canonical.empty() || known.device != folder_st.st_dev ||
        known.inode != folder_st.st_ino) {
        const fs::path canonical = fs::canonical(folder, error);
        if (error)
            return fs::path();
        known = CanonicalFolder{folder_st.st_dev, folder_st.st_ino, canonical};
    }
    return known.canonical / host.filename();
}

fs::path program_folder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The canonical host folders that Windows paths start from, each with its Windows root: the
// program folder first, then the drives. Formed once for the PC the process uses.
using Roots = std::vector<std::pair<fs::path, std::string>>;

std::mutex roots_mutex;
std::shared_ptr<const Roots> roots;

std::shared_ptr<const Roots> canonical_roots() {
    std::lock_guard<std::mutex> hold(roots_mutex);
    if (!roots) {
        Roots made;
        std::error_code error;
        const fs::path program = fs::weakly_canonical(program_folder(), error);
        if (!error)
            made.emplace_back(program, pc().config().program_dir);
        for (const machine::Drive& drive : pc().config().drives) {
            const fs::path dir = fs::weakly_canonical(pc().drive_dir(drive.letter), error);
            if (!error)
                made.emplace_back(dir, std::string(1, drive.letter) + ":\\");
        }
        roots = std::make_shared<const Roots>(std::move(made));
    }
    return roots;
}

std::mutex current_mutex;
std::optional<std::string> current;

const bool registered = (on_reset([] {
                             {
                                 std::lock_guard<std::mutex> hold(current_mutex);
                                 current.reset();
                             }
                             {
                                 std::lock_guard<std::mutex> hold(roots_mutex);
                                 roots.reset();
                             }
                             {
                                 std::lock_guard<std::mutex> hold(special_mutex);
                                 special.reset();
                             }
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
bool look_at(const fs::path& path, HostFile& file) {
    file.exists = ::lstat(path.c_str(), &file.st) == 0;
    file.link = file.exists && S_ISLNK(file.st.st_mode);
    if (file.link)
        file.exists = ::stat(path.c_str(), &file.st) == 0;
    return file.exists;
}

// The host folder and the Windows parts below it that a full path names.
fs::path host_base(std::vector<std::string>& parts, char drive) {
    const std::shared_ptr<const SpecialFolders> folders = special_folders();
    if (holds(folders->program, drive, parts)) {
        parts.erase(parts.begin(),
                    parts.begin() + static_cast<long>(folders->program.parts.size()));
        return program_folder();
    }
    if (redirection_active() && holds(folders->system, drive, parts)) {
        parts.erase(parts.begin(), parts.begin() + static_cast<long>(folders->system.parts.size()));
        parts.insert(parts.begin(), folders->wow.begin(), folders->wow.end());
    }
    return pc().drive_dir(drive);
}

std::optional<std::string> below(const fs::path& host, const fs::path& canonical_base,
                                 const std::string& root) {
    // Both paths are canonical: a host path that does not start with the base's text is not
    // below it.
    std::string base = canonical_base.native();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (host.native().compare(0, base.size(), base) != 0)
        return std::nullopt;
    const fs::path relative = host.lexically_relative(canonical_base);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::string path = root;
    for (const fs::path& part : relative) {
        if (part == ".")
            continue;
        if (path.back() != '\\')
            path += '\\';
        path += convert(part.string(), CP_UTF8, CP_ACP);
    }
    return path;
}

} // namespace

std::optional<std::string> full_path(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    const bool trailing = is_separator(name.back());
    if (name.size() >= 4 && name.compare(0, 4, "\\\\?\\") == 0)
        return name;
    if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
        // A device ("\\.\X:") or UNC name: the first two parts form the root.
        std::vector<std::string> parts = split(name);
        if (parts.size() < 2)
            return "\\\\" + (parts.empty() ? std::string() : parts[0]);
        std::string root = "\\\\" + parts[0] + "\\" + parts[1];
        parts.erase(parts.begin(), parts.begin() + 2);
        return normalise(parts.empty() ? root : root + "\\", parts, trailing);
    }
    const std::string cwd = current_directory();
    std::string base;
    std::string rest = name;
    if (name.size() >= 2 && is_drive_letter(name[0]) && name[1] == ':') {
        const char drive = upper(name[0]);
        rest = name.substr(2);
        if (rest.empty() || !is_separator(rest[0]))
            base = upper(cwd[0]) == drive ? cwd : std::string(1, drive) + ":\\";
        else
            base = std::string(1, drive) + ":\\";
    } else if (is_separator(name[0])) {
        base = cwd.substr(0, 3);
    } else {
        base = cwd;
    }
    std::vector<std::string> parts = split(base.substr(3));
    for (const std::string& part : split(rest))
        parts.push_back(part);
    return normalise(base.substr(0, 3), parts, trailing);
}

HostFile look_up(const std::string& full) {
    HostFile file;
    std::string path = full;
    if (path.compare(0, 4, "\\\\?\\") == 0)
        path = path.substr(4);
    if (path.size() < 2 || !is_drive_letter(path[0]) || path[1] != ':')
        return file;
    const char drive = upper(path[0]);
    // Even a name that skipped full-path forming never leads out of the drive's folder.
    std::vector<std::string> parts = split(normalise(std::string(), split(path.substr(2)), false));
    fs::path host = host_base(parts, drive);
    std::vector<std::string> names;
    for (const std::string& part : parts)
        names.push_back(convert(part, CP_ACP, CP_UTF8));
    // A name written as it is on disk takes one look-up.
    std::string whole = host.string();
    for (const std::string& name : names) {
        if (whole.empty() || whole.back() != '/')
            whole += '/';
        whole += name;
    }
    if (look_at(whole, file)) {
        file.path = whole;
        return file;
    }
    // Else a part at a time: the name as written, else the folder's entry in another case.
    bool folder = look_at(host, file) && S_ISDIR(file.st.st_mode);
    for (const std::string& name : names) {
        if (!folder) {
            host /= name;
            file.exists = false;
            continue;
        }
        const struct stat folder_st = file.st;
        // A folder listed since it last changed names the entry at once.
        const auto listed = listed_entry(host, folder_st, name);
        if (listed && look_at(host / *listed, file)) {
            host /= *listed;
            folder = S_ISDIR(file.st.st_mode);
            continue;
        }
        if (look_at(host / name, file)) {
            host /= name;
            folder = S_ISDIR(file.st.st_mode);
            continue;
        }
        const auto entry = find_entry(host, folder_st, name);
        host /= entry ? *entry : name;
        folder = entry && look_at(host, file) && S_ISDIR(file.st.st_mode);
    }
    file.path = host.string();
    return file;
}

std::string to_host(const std::string& full) {
    return look_up(full).path;
}

std::optional<std::string> from_host(const std::string& host, std::optional<bool> link) {
    std::error_code error;
    const fs::path real = canonical_path(host, link, error);
    if (error)
        return std::nullopt;
    for (const auto& [base, root] : *canonical_roots())
        if (auto inside = below(real, base, root))
            return inside;
    return std::nullopt;
}

std::string current_directory() {
    std::lock_guard<std::mutex> hold(current_mutex);
    if (!current) {
        std::error_code error;
        auto inside = from_host(fs::current_path(error).string());
        current = inside ? *inside : pc().config().current_dir;
    }
    return *current;
}

void set_current_directory(const std::string& full) {
    std::lock_guard<std::mutex> hold(current_mutex);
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
