// From a file name the user typed to the absolute path of an existing regular file, and from a
// volume known by type and serial back to a local path.
#pragma once

#include <cstdint>
#include <string>

// The absolute path (ANSI code page) of the named file; false after a message on standard error.
bool resolve_file_path(const std::string& name, std::string& path);

// The final path of an existing file or directory, links and substituted drives followed;
// false, without a message, also when the answer is not a local drive path.
bool get_final_path_name(const std::string& path, std::string& final_path);

// Whether a final path names a local drive ("\\?\C:..."), not a UNC or volume GUID form.
bool is_local_final_path(const std::string& path);

// The mounted volume's root followed by the path below it; false when no mounted volume has
// this serial with this type.
bool volume_path_to_local(uint8_t fs_type, uint64_t fs_serial, const std::string& path,
                          std::string& local_path);
