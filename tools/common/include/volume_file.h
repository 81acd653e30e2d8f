// A file named by the user, split the way the card finds it: volume type, code page and serial,
// and the CP866 path below the volume's root.
#pragma once

#include <cstdint>
#include <string>

struct VolumeFile {
    uint8_t fs_type = 0;
    uint8_t fs_codepage = 0;
    uint64_t fs_serial = 0;
    std::string path; // CP866, backslashes between the parts, no leading separator
};

// What the file is located for; the two callers word their messages a little differently.
enum class LocateFor { list_entry, card_location };

// The longest path with its terminator that a list entry or the card's location field takes.
constexpr std::size_t VOLUME_FILE_PATH_LIMIT = 1024;

// False after a message on standard error.
bool locate_volume_file(const std::string& name, LocateFor purpose, VolumeFile& file);

// Whether the path and its terminator fit the limit; when not, says so on standard error.
bool volume_file_path_fits(const VolumeFile& file);
