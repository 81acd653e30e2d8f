/*
 * Gives each drive except network ones a volume GUID, taken from the configured map keyed by
 * letter or else hashed from letter and serial. The GUID is recomputed on every lookup. It builds
 * "\\?\Volume{GUID}\" paths, finds a drive from its "Volume{GUID}" name and orders the enumeration
 * by GUID text, ignoring case.
 */
#include "volume_guids.hpp"

#include "pc.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <strings.h>

namespace win32 {
namespace {

// Applies the 64-bit FNV-1a step with its standard prime to each byte, starting from the hash the
// caller supplies.
uint64_t fnv1a(const std::string& text, uint64_t hash) {
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

// A GUID that stays the same for a drive as long as its letter and serial do.
std::string made_guid(const machine::Drive& drive) {
    // The seed looks like "C:1234". The low half chains on from the high hash, so the two halves
    // differ.
    const std::string seed = std::string(1, drive.letter) + ":" + std::to_string(drive.serial);
    const uint64_t high = fnv1a(seed, 0xCBF29CE484222325ull);
    const uint64_t low = fnv1a(seed, high);
    // Lower-case hex in 8-4-4-4-12 groups with braces makes 38 characters plus the terminator.
    char text[40];
    std::snprintf(text, sizeof text,
                  "{%08" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%012" PRIx64 "}",
                  high >> 32, (high >> 16) & 0xFFFF, high & 0xFFFF, low >> 48,
                  low & uint64_t{0xFFFFFFFFFFFF});
    return text;
}

std::string guid_of(const machine::Drive& drive) {
    const auto& configured = pc().config().volume_guids;
    const auto found = configured.find(std::string(1, drive.letter));
    // A configured value is used as it stands, in place of the made one.
    return found == configured.end() ? made_guid(drive) : found->second;
}

} // namespace

bool has_volume(const machine::Drive& drive) {
    return drive.type != machine::DriveType::remote;
}

std::string volume_guid_path(const machine::Drive& drive) {
    return "\\\\?\\Volume" + guid_of(drive) + "\\";
}

std::vector<const machine::Drive*> volumes_in_order() {
    std::vector<const machine::Drive*> volumes;
    for (const machine::Drive& drive : pc().config().drives)
        if (has_volume(drive))
            volumes.push_back(&drive);
    std::sort(volumes.begin(), volumes.end(), [](const machine::Drive* a, const machine::Drive* b) {
        return strcasecmp(guid_of(*a).c_str(), guid_of(*b).c_str()) < 0;
    });
    return volumes;
}

const machine::Drive* drive_of_volume(const std::string& name) {
    for (const machine::Drive& drive : pc().config().drives)
        if (has_volume(drive) && strcasecmp(("Volume" + guid_of(drive)).c_str(), name.c_str()) == 0)
            return &drive;
    return nullptr;
}

} // namespace win32
