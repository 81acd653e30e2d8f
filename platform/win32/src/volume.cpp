// Raw volumes: the boot sector that the drive's file system and serial number make.
#include "objects.hpp"
#include "pc.hpp"
#include "win32_files.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace win32 {
namespace {

// Used both as the bytes-per-sector field written into the boot sector and as the alignment that
// read enforces.
constexpr size_t sector_size = 512;
// The volume shows its boot sector and zeroed sectors behind it up to this size.
constexpr int64_t volume_size = 64 * 1024;

using Sector = std::array<uint8_t, sector_size>;

// Copies the text without its terminator, so the next field stays intact; the sector starts
// zeroed.
void put(Sector& s, size_t offset, const char* text) {
    std::memcpy(s.data() + offset, text, std::strlen(text));
}

// Writes little-endian: 512 at offset 11 over 2 bytes stores 0x00 then 0x02.
void put_le(Sector& s, size_t offset, uint64_t value, size_t length) {
    for (size_t i = 0; i < length; ++i)
        s[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One row per file system: the second byte of the jump, the OEM name, the position and width of
// the serial, and an optional type label. NTFS has no label, so its type_offset is unused.
struct Layout {
    const char* file_system;
    uint8_t jump;
    const char* oem;
    size_t serial_offset, serial_length, type_offset;
    const char* type_text;
};

const Layout layouts[] = {
    {"NTFS", 0x52, "NTFS    ", 72, 8, 0, nullptr},
    {"FAT32", 0x58, "MSWIN4.1", 67, 4, 82, "FAT32   "},
    {"FAT16", 0x3C, "MSDOS5.0", 39, 4, 54, "FAT16   "},
    {"FAT12", 0x3C, "MSDOS5.0", 39, 4, 54, "FAT12   "},
};

// The boot sector a test laid in the PC's volumes/X.bin (its first sector, zero-padded), for
// sectors the drive table cannot describe.
bool fixture_sector(char letter, Sector& s) {
    std::ifstream file(pc().dir() + "/volumes/" + std::string(1, letter) + ".bin",
                       std::ios::binary);
    if (!file)
        return false;
    file.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size()));
    return true;
}

// A fixture file wins. Otherwise the row whose name matches the drive's file system fills the
// sector, and a file system with no row leaves it all zero.
Sector boot_sector(const machine::Drive& drive) {
    Sector s{};
    if (fixture_sector(drive.letter, s))
        return s;
    for (const Layout& l : layouts) {
        if (drive.file_system != l.file_system)
            continue;
        // EB xx 90 is the x86 short jump plus NOP that opens a boot sector, and 55 AA at offset
        // 510 is its signature.
        s[0] = 0xEB;
        s[1] = l.jump;
        s[2] = 0x90;
        put(s, 3, l.oem);
        put_le(s, 11, sector_size, 2);
        put_le(s, l.serial_offset, drive.serial, l.serial_length);
        if (l.type_text)
            put(s, l.type_offset, l.type_text);
        s[510] = 0x55;
        s[511] = 0xAA;
    }
    return s;
}

struct Volume : Stream {
    explicit Volume(const Sector& sector) : sector(sector) {}
    Sector sector;
    int64_t position = 0;

    // Raw volumes are read in whole sectors, as the disk driver demands.
    bool read(void* buffer, DWORD size, DWORD& done) override {
        if (size % sector_size != 0 || position % static_cast<int64_t>(sector_size) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // Reads at or past volume_size succeed with 0 bytes.
        const int64_t left = position < volume_size ? volume_size - position : 0;
        done = static_cast<DWORD>(std::min<int64_t>(size, left));
        auto* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, done);
        // Size, position and volume_size are all multiples of 512, so done at position 0 is at
        // least 512 and the whole sector fits. Example: 1024 bytes from 0 return the boot sector
        // followed by 512 zeros.
        if (position == 0 && done > 0)
            std::memcpy(out, sector.data(), sector_size);
        position += done;
        return true;
    }

    bool seek(int64_t distance, DWORD method, int64_t& result) override {
        // FILE_END counts from volume_size. Seeking past it is allowed, and reads there return
        // nothing; alignment is checked by read, not here.
        const int64_t base = method == FILE_BEGIN     ? 0
                             : method == FILE_CURRENT ? position
                                                      : volume_size;
        if (method > FILE_END) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (base + distance < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return false;
        }
        result = position = base + distance;
        return true;
    }
};

} // namespace

HANDLE open_volume(char letter, DWORD access) {
    const machine::Drive* drive = pc().drive(letter);
    if (!drive) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // An access of 0 asks for no data, so it needs raw_access but not administrator rights.
    const bool wants_data = access & (GENERIC_READ | GENERIC_WRITE | GENERIC_ALL);
    if (!drive->raw_access || (wants_data && !pc().config().administrator)) {
        // A fixed drive, or any drive with raw access, reports access denied. A drive of another
        // type without raw access reports not ready.
        SetLastError(drive->type == machine::DriveType::fixed || drive->raw_access
                         ? ERROR_ACCESS_DENIED
                         : ERROR_NOT_READY);
        return INVALID_HANDLE_VALUE;
    }
    // The boot sector is built once at open, and the Volume keeps its own copy.
    return add_handle(std::make_shared<Volume>(boot_sector(*drive)));
}

} // namespace win32
