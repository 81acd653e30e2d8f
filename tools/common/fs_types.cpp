/*
 * Turns the card's file-system type and code-page numbers into the names the tools print, picks
 * the code page a volume's names use from its type, and formats a volume serial as fixed-width
 * hexadecimal.
 */
#include "fs_types.h"

#include <cstdio>

const char* fs_type_name(uint8_t fs_type) {
    switch (fs_type) {
    case FS_TYPE_FAT16:
        return "FAT16";
    case FS_TYPE_FAT32:
        return "FAT32";
    case FS_TYPE_NTFS:
        return "NTFS";
    case FS_TYPE_EXT2:
        return "EXT2";
    case FS_TYPE_EXT3:
        return "EXT3";
    case FS_TYPE_EXT4:
        return "EXT4";
    default:
        return "N/A";
    }
}

const char* fs_codepage_name(uint8_t fs_codepage) {
    switch (fs_codepage) {
    case FS_CODEPAGE_CP866:
        return "CP866";
    case FS_CODEPAGE_CP1251:
        return "CP1251";
    case FS_CODEPAGE_KOI8R:
        return "KOI8-R";
    case FS_CODEPAGE_UTF8:
        return "UTF8";
    default:
        return "N/A";
    }
}

// Only the six known types give true: FAT names use CP866, EXT names UTF-8, NTFS FS_CODEPAGE_NONE;
// FS_TYPE_NONE, the end mark and any other value give false and leave fs_codepage untouched.
bool fs_codepage_for_type(uint8_t fs_type, uint8_t& fs_codepage) {
    switch (fs_type) {
    case FS_TYPE_FAT16:
    case FS_TYPE_FAT32:
        fs_codepage = FS_CODEPAGE_CP866;
        return true;
    case FS_TYPE_NTFS:
        fs_codepage = FS_CODEPAGE_NONE;
        return true;
    case FS_TYPE_EXT2:
    case FS_TYPE_EXT3:
    case FS_TYPE_EXT4:
        fs_codepage = FS_CODEPAGE_UTF8;
        return true;
    default:
        return false;
    }
}

std::string fs_serial_text(uint8_t fs_type, uint64_t fs_serial) {
    if (fs_type == FS_TYPE_FAT16 || fs_type == FS_TYPE_FAT32)
        fs_serial &= 0xFFFFFFFFu;
    // Sixteen digits and the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(fs_serial));
    return text;
}
