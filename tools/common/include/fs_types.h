// File-system types and name code pages as the card and the list files know them.
#pragma once

#include <cstdint>
#include <string>

enum FsType : uint8_t {
    FS_TYPE_NONE = 0,
    FS_TYPE_FAT16 = 1,
    FS_TYPE_FAT32 = 2,
    FS_TYPE_NTFS = 3,
    FS_TYPE_EXT2 = 4,
    FS_TYPE_EXT3 = 5,
    FS_TYPE_EXT4 = 6,
    FS_TYPE_END_MARK = 250,
};

enum FsCodepage : uint8_t {
    FS_CODEPAGE_CP866 = 1,
    FS_CODEPAGE_CP1251 = 2,
    FS_CODEPAGE_KOI8R = 3,
    FS_CODEPAGE_UTF8 = 4,
    FS_CODEPAGE_NONE = 250,
};

// "FAT16" ... "EXT4", or "N/A" for a value that names no file system.
const char* fs_type_name(uint8_t fs_type);

// "CP866" ... "UTF8", or "N/A".
const char* fs_codepage_name(uint8_t fs_codepage);

// The code page the card reads a volume's names in; false for a type no list may hold.
bool fs_codepage_for_type(uint8_t fs_type, uint8_t& fs_codepage);

// 16 uppercase hex digits; FAT volumes carry a 32-bit serial, so only its low half is shown.
std::string fs_serial_text(uint8_t fs_type, uint64_t fs_serial);
