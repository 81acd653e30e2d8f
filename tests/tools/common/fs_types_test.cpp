/*
 * Tests the lookups that turn filesystem type and code-page bytes into names, choose a code page
 * from a type and format serials. It also checks match_fs_signature, which detects a filesystem
 * type and serial from a boot sector.
 */
#include "fs_types.h"
#include "volume_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Values outside the known ranges, such as 0, 7 and 250, all name as "N/A".
TEST(FsTypes, NamesOfTypesAndCodePages) {
    const std::vector<std::pair<int, const char*>> types = {
        {0, "N/A"},  {1, "FAT16"}, {2, "FAT32"}, {3, "NTFS"}, {4, "EXT2"},
        {5, "EXT3"}, {6, "EXT4"},  {7, "N/A"},   {250, "N/A"}};
    for (const auto& [type, name] : types)
        EXPECT_STREQ(fs_type_name(static_cast<uint8_t>(type)), name) << type;
    const std::vector<std::pair<int, const char*>> codepages = {
        {0, "N/A"},  {1, "CP866"}, {2, "CP1251"}, {3, "KOI8-R"},
        {4, "UTF8"}, {5, "N/A"},   {250, "N/A"}};
    for (const auto& [codepage, name] : codepages)
        EXPECT_STREQ(fs_codepage_name(static_cast<uint8_t>(codepage)), name) << codepage;
}

// FAT types choose 1, NTFS chooses 250 and the EXT types choose 4. For an unknown type the call
// returns false and leaves codepage untouched, so 99 stays.
TEST(FsTypes, CodePageChosenFromType) {
    const std::vector<std::pair<int, int>> accepted = {{1, 1}, {2, 1}, {3, 250},
                                                       {4, 4}, {5, 4}, {6, 4}};
    for (const auto& [type, expected] : accepted) {
        uint8_t codepage = 0;
        ASSERT_TRUE(fs_codepage_for_type(static_cast<uint8_t>(type), codepage)) << type;
        EXPECT_EQ(codepage, expected) << type;
    }
    for (int type : {0, 7, 250}) {
        uint8_t codepage = 99;
        EXPECT_FALSE(fs_codepage_for_type(static_cast<uint8_t>(type), codepage)) << type;
        EXPECT_EQ(codepage, 99);
    }
}

// Serials print as 16 zero-padded uppercase hex digits; for FAT only the low 32 bits show, and
// 4660 is 0x1234.
TEST(FsTypes, SerialTextShowsOnlyTheLowHalfForFat) {
    EXPECT_EQ(fs_serial_text(FS_TYPE_NTFS, 0x8000000000000005ull), "8000000000000005");
    EXPECT_EQ(fs_serial_text(FS_TYPE_FAT16, 0xABCDEF0112345678ull), "0000000012345678");
    EXPECT_EQ(fs_serial_text(FS_TYPE_FAT32, 4660), "0000000000001234");
    EXPECT_EQ(fs_serial_text(FS_TYPE_EXT4, 0xABCDEF0112345678ull), "ABCDEF0112345678");
}

namespace {

// Fills each serial position with different bytes (0x10.. at 39, 0x20.. at 67, 0x30.. at 72), so a
// wrong offset shows up as a wrong serial.
std::vector<unsigned char> sector_with(uint32_t offset, const char* text) {
    std::vector<unsigned char> sector(512, 0);
    std::memcpy(sector.data() + offset, text, std::strlen(text));
    for (unsigned i = 0; i < 4; ++i) {
        sector[39 + i] = static_cast<unsigned char>(0x10 + i);
        sector[67 + i] = static_cast<unsigned char>(0x20 + i);
    }
    for (unsigned i = 0; i < 8; ++i)
        sector[72 + i] = static_cast<unsigned char>(0x30 + i);
    return sector;
}

} // namespace

// NTFS reads eight bytes at 72, FAT16 reads four at 39 and FAT32 reads four at 67, all
// little-endian. FAT12 is reported as FAT16, while a lowercase or cut-short signature matches
// nothing and gives serial 0.
TEST(FsSignature, BootSectorsTellTypeAndSerial) {
    struct Case {
        uint32_t offset;
        const char* text;
        uint8_t type;
        uint64_t serial;
    };
    const std::vector<Case> cases = {
        {3, "NTFS    ", FS_TYPE_NTFS, 0x3736353433323130ull},
        {54, "FAT16   ", FS_TYPE_FAT16, 0x13121110ull},
        {54, "FAT12   ", FS_TYPE_FAT16, 0x13121110ull},
        {82, "FAT32   ", FS_TYPE_FAT32, 0x23222120ull},
        {3, "ntfs", FS_TYPE_NONE, 0},
        {54, "FA", FS_TYPE_NONE, 0},
    };
    for (const Case& c : cases) {
        const auto sector = sector_with(c.offset, c.text);
        const DetectedFs fs = match_fs_signature(sector.data(), sector.size());
        EXPECT_EQ(fs.fs_type, c.type) << c.text;
        EXPECT_EQ(fs.fs_serial, c.serial) << c.text;
    }
}

// The NTFS text lies within the first 60 bytes, yet a 60-byte sector still matches nothing.
TEST(FsSignature, ShortSectorMatchesNothing) {
    const auto sector = sector_with(3, "NTFS");
    EXPECT_EQ(match_fs_signature(sector.data(), 60).fs_type, FS_TYPE_NONE);
}
