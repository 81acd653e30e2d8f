// Windows paths of the simulated PC and the host files they name.
#ifndef WIN32_PATHS_HPP
#define WIN32_PATHS_HPP

#include <optional>
#include <string>

#include <sys/stat.h>

namespace win32 {

// The full path that GetFullPathNameA forms from name against the current directory; nullopt
// for a name that is empty.
std::optional<std::string> full_path(const std::string& name);

// A host file as the look-up of its Windows path found it.
struct HostFile {
    std::string path;    // empty when the Windows path is on no drive
    bool exists = false; // the path leads to a file or folder
    bool link = false;   // the name itself is a host symbolic link (a junction or link of NTFS)
    struct stat st {};   // of what the path leads to, links followed, when it exists
};

// The host file that a full Windows path names: drive X: lives in the PC's drives/X/ folder,
// each part is looked up without regard to case, parts that do not exist are kept as written.
HostFile look_up(const std::string& full);
// look_up's path alone.
std::string to_host(const std::string& full);

// The Windows path of a host file inside the PC's drives or the programs folder; nullopt when the
// file lies elsewhere. link tells whether the host name is a symbolic link, when the caller
// knows it already (a handle knows what it opened).
std::optional<std::string> from_host(const std::string& host,
                                     std::optional<bool> link = std::nullopt);

std::string current_directory();
void set_current_directory(const std::string& full);

// The Windows path of the running program file.
std::string module_file_name();

} // namespace win32

#endif
