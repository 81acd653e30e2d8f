/*
 * Tests how volume records print as a fixed-width text table and as semicolon-separated CSV. Each
 * row shows the volume number, type name, code page name, the serial in 16 upper-case hex digits,
 * the mounted root or N/A, and the file count. Whole tables add a header line, and in text form
 * border lines too.
 */
#include "shared_test_pc.hpp"
#include "volume_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class VolumeReportTest : public ::testing::Test {
protected:
    void SetUp() override { shared_test_pc(); }
};

// Prints one record's text row into a string; the expected rows show it ends without a newline.
std::string text_row(const VolumeRecord& record) {
    std::ostringstream out;
    print_volume_text_row(as_text_stream{out}, record);
    return out.str();
}

std::string csv_row(const VolumeRecord& record) {
    std::ostringstream out;
    print_volume_csv_row(as_csv_stream{out}, record);
    return out.str();
}

} // namespace

TEST_F(VolumeReportTest, RowsOfMountedAndUnmountedVolumes) {
    VolumeRecord ntfs(3, 250, shared_test_pc().serial('C'));
    ntfs.number = 1;
    ntfs.file_count = 12;
    EXPECT_EQ(text_row(ntfs),
              "|   1 |    NTFS |         N/A | 3C5E1A2B7D9F0468 | C:\\                |    12 |");
    EXPECT_EQ(csv_row(ntfs), "1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;12");

    // Type 1 with code page 1 prints as FAT16 and CP866. Only the low 32 bits of its serial are
    // shown, so 0xFFFFFFFF12345678 becomes 0000000012345678.
    VolumeRecord fat(1, 1, 0xFFFFFFFF12345678ull);
    fat.file_count = 3;
    EXPECT_EQ(text_row(fat),
              "|   0 |   FAT16 |       CP866 | 0000000012345678 | N/A                |     3 |");
    EXPECT_EQ(csv_row(fat), "0;FAT16;CP866;0000000012345678;N/A;3");

    // Type 9 has no name and prints as N/A; code page 2 prints as CP1251.
    VolumeRecord odd(9, 2, 1);
    EXPECT_EQ(csv_row(odd), "0;N/A;CP1251;0000000000000001;N/A;0");
}

TEST_F(VolumeReportTest, LongDeviceNamesContinueOnRowsOfTheirOwn) {
    VolumeRecord record(3, 250, 1);
    // A 38-character name against an 18-wide column goes out in 18-character slices: the a's, the
    // b's, then cc padded to 18. Each extra row leaves the other columns blank.
    record.device_name = std::string(18, 'a') + std::string(18, 'b') + "cc";
    record.file_count = 5;
    EXPECT_EQ(text_row(record), "|   0 |    NTFS |         N/A | 0000000000000001 | " +
                                    std::string(18, 'a') +
                                    " |     5 |\n"
                                    "|     |         |             |                  | " +
                                    std::string(18, 'b') +
                                    " |       |\n"
                                    "|     |         |             |                  | cc" +
                                    std::string(16, ' ') + " |       |");
    record.device_name = "x;y";
    // A semicolon inside a field makes the CSV writer quote it.
    EXPECT_EQ(csv_row(record), "0;NTFS;N/A;0000000000000001;\"x;y\";5");
}

TEST_F(VolumeReportTest, TablesWithHeadersTranslatedOrAsTheyStand) {
    VolumeTable table;
    table.add_or_find(2, 1, shared_test_pc().serial('D')).file_count = 2;
    std::ostringstream csv;
    // HeaderText::as_is prints the CSV header without translation.
    print_volume_table_csv(csv, table, HeaderText::as_is);
    EXPECT_EQ(csv.str(), "VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                         "0;FAT32;CP866;0000000062A41F3C;D:\\;2\n");
    std::ostringstream text;
    print_volume_table_text(text, table);
    // In the text table, the device header is centred while the values under it are left-aligned.
    const std::string border =
        "+-----+---------+-------------+------------------+--------------------+-------+\n";
    EXPECT_EQ(
        text.str(),
        border +
            "|  No | FS Type | FS Codepage | FS serial number |     Device Name    | Files |\n" +
            border +
            "|   0 |   FAT32 |       CP866 | 0000000062A41F3C | D:\\                |     2 |\n" +
            border);
}
