// The local volumes that carry a supported file system, found by their boot sectors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One row of the boot-sector signature table; the table ends with a row of zeros.
struct FsSignature {
    uint32_t fs_type;
    const char* signature;
    uint32_t signature_offset;
    uint32_t serial_offset;
    uint32_t serial_length;
};

extern const FsSignature fs_signatures[];

struct DetectedFs {
    uint8_t fs_type = 0; // FS_TYPE_NONE when no supported file system was found
    uint64_t fs_serial = 0;
};

// The file system of the drive whose letter starts the root, read from its boot sector.
DetectedFs detect_volume_fs(const std::string& root);

// The boot-sector part of detect_volume_fs, for a sector already read.
DetectedFs match_fs_signature(const unsigned char* sector, std::size_t size);

// One list of volumes for the whole process, filled by the first lookup and never refreshed.
// Two drives with the same serial end the process with status -4: the card could not tell them
// apart.
class VolumeList {
public:
    static void enumerate();
    static bool find_by_path(const std::string& path, std::string& root);
    static bool find_by_root(const std::string& root, uint8_t& fs_type, uint64_t& fs_serial);
    static std::string device_by_serial(uint64_t fs_serial);
    static std::string root_by_serial(uint8_t fs_type, uint64_t fs_serial);

private:
    struct Volume {
        uint8_t fs_type;
        std::string root;
    };
    static bool filled_;
    static std::map<uint64_t, Volume> by_serial_;
    static std::vector<std::string> roots_;
};
