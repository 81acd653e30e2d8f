/*
 * Finds the volumes on drive letters C to Z, identifies each by reading its first 512 bytes and
 * matching a signature table, and keeps them in process-wide static tables keyed by serial number.
 * Every lookup calls enumerate first, which scans only once per process, so the list reflects the
 * drives present at the first lookup. find_by_path and find_by_root go from a file path to a root
 * and its type and serial; device_by_serial and root_by_serial go back from a serial to a root.
 */
#include "volume_list.h"

#include "fs_types.h"
#include "messages.h"
#include "tool_exit_code.h"
#include "win_handle.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

// Rows are tried in order and the first match wins; the row with a null signature ends the table.
const FsSignature fs_signatures[] = {
    {FS_TYPE_FAT16, "FAT", 54, 39, 4},
    {FS_TYPE_FAT32, "FAT32", 82, 67, 4},
    {FS_TYPE_NTFS, "NTFS", 3, 72, 8},
    {0, nullptr, 0, 0, 0},
};

bool VolumeList::filled_ = false;
// Serials are unique across the drives, which enumerate enforces, so one serial names one volume.
std::map<uint64_t, VolumeList::Volume> VolumeList::by_serial_;
std::vector<std::string> VolumeList::roots_;

namespace {

constexpr DWORD BOOT_SECTOR_SIZE = 512;

bool same_text_ignoring_case(const std::string& a, const std::string& b, std::size_t length) {
    if (a.size() < length || b.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool root_holds_path(const std::string& root, const std::string& path) {
    if (!same_text_ignoring_case(root, path, root.size()))
        return false;
    return root.back() == '\\' || (path.size() > root.size() && path[root.size()] == '\\');
}

} // namespace

DetectedFs match_fs_signature(const unsigned char* sector, std::size_t size) {
    DetectedFs found;
    for (const FsSignature* row = fs_signatures; row->signature; ++row) {
        const std::size_t length = std::strlen(row->signature);
        // Both the signature and the serial field must lie inside the buffer, so a short buffer
        // skips the row instead of reading past it.
        if (row->signature_offset + length > size ||
            row->serial_offset + row->serial_length > size ||
            std::memcmp(sector + row->signature_offset, row->signature, length) != 0)
            continue;
        found.fs_type = static_cast<uint8_t>(row->fs_type);
        for (uint32_t i = 0; i < row->serial_length && i < 8; ++i)
            found.fs_serial |= static_cast<uint64_t>(sector[row->serial_offset + i]) << (8 * i);
        return found;
    }
    return found;
}

DetectedFs detect_volume_fs(const std::string& root) {
    if (root.empty())
        return DetectedFs();
    std::string device = "\\\\.\\A:";
    device[4] = root[0];
    WinHandle volume(CreateFileA(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume.valid())
        return DetectedFs();
    unsigned char sector[BOOT_SECTOR_SIZE];
    DWORD read = 0;
    if (SetFilePointer(volume.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(volume.get(), sector, BOOT_SECTOR_SIZE, &read, nullptr) ||
        read != BOOT_SECTOR_SIZE)
        return DetectedFs();
    return match_fs_signature(sector, sizeof sector);
}

void VolumeList::enumerate() {
    if (filled_)
        return;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        const DetectedFs fs = detect_volume_fs(root);
        if (fs.fs_type == FS_TYPE_NONE)
            continue;
        auto found = by_serial_.find(fs.fs_serial);
        if (found != by_serial_.end()) {
            std::cerr << message_format("Error: volumes with duplicated SN detected (%s and %s).",
                                        found->second.root.c_str(), root.c_str())
                      << std::endl;
            // A duplicate ends the whole process, since lookups by serial would be ambiguous.
            std::exit(TOOL_EXIT_DUPLICATED_SERIALS);
        }
        by_serial_[fs.fs_serial] = Volume{fs.fs_type, root};
        roots_.push_back(root);
    }
    filled_ = true;
}

bool VolumeList::find_by_path(const std::string& path, std::string& root) {
    enumerate();
    root.clear();
    for (const std::string& candidate : roots_)
        if (candidate.size() > root.size() && root_holds_path(candidate, path))
            root = candidate;
    return !root.empty();
}

bool VolumeList::find_by_root(const std::string& root, uint8_t& fs_type, uint64_t& fs_serial) {
    enumerate();
    for (const auto& entry : by_serial_) {
        if (entry.second.root.size() == root.size() &&
            same_text_ignoring_case(entry.second.root, root, root.size())) {
            fs_type = entry.second.fs_type;
            fs_serial = entry.first;
            return true;
        }
    }
    return false;
}

std::string VolumeList::device_by_serial(uint64_t fs_serial) {
    enumerate();
    auto found = by_serial_.find(fs_serial);
    return found == by_serial_.end() ? std::string() : found->second.root;
}

std::string VolumeList::root_by_serial(uint8_t fs_type, uint64_t fs_serial) {
    enumerate();
    auto found = by_serial_.find(fs_serial);
    if (found == by_serial_.end())
        return std::string();
    // A serial known with another type is warned about and treated as not found.
    if (found->second.fs_type != fs_type) {
        std::cerr << message_format(
                         "Warning: found FS with serial number (0x%016llX) doesn't match "
                         "filesystem type (%02X, 0x%02X).",
                         static_cast<unsigned long long>(fs_serial), static_cast<unsigned>(fs_type),
                         static_cast<unsigned>(found->second.fs_type))
                  << std::endl;
        return std::string();
    }
    return found->second.root;
}
