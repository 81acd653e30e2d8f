// Windows paths of the simulated PC and the host files they name.
#ifndef WIN32_PATHS_HPP
#define WIN32_PATHS_HPP

#include <optional>
#include <string>

namespace win32 {

// The full path that GetFullPathNameA forms from name against the current directory; nullopt
// for a name that is empty.
std::optional<std::string> full_path(const std::string& name);

// The host file that a full Windows path names: drive X: lives in the PC's drives/X/ folder,
// each part is looked up without regard to case, parts that do not exist are kept as written.
// Empty when the path is on no drive (a UNC or device name).
std::string to_host(const std::string& full);

// The Windows path of a host file inside the PC's drives or the program folder; nullopt when the
// file lies elsewhere.
std::optional<std::string> from_host(const std::string& host);

std::string current_directory();
void set_current_directory(const std::string& full);

// The Windows path of the running program file.
std::string module_file_name();

} // namespace win32

#endif
