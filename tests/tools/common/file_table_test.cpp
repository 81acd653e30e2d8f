/*
 * Tests FileTable, whose records point at VolumeRecords from a VolumeTable. Adding, removing,
 * clearing and loading keep each volume's file_count in step. Numbers change only on
 * sort_and_renumber. Saving and loading use the byte images built by list_bytes.hpp. Rows are
 * printed as text or CSV. The fixture calls shared_test_pc before building two volumes, and
 * numbered flattens a table into (number, name) pairs for whole-table comparisons.
 */
#include "file_table.h"
#include "list_bytes.hpp"
#include "list_error.h"
#include "shared_test_pc.hpp"
#include "volume_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class FileTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared_test_pc();
        // The two volumes differ in every argument, so the second call creates a new record
        // instead of finding the first; they take volume numbers 0 and 1 in the order they are
        // added.
        first = &volumes.add_or_find(2, 1, 1);
        second = &volumes.add_or_find(3, 250, 2);
    }

    static std::vector<std::pair<uint32_t, std::string>> numbered(const FileTable& table) {
        std::vector<std::pair<uint32_t, std::string>> result;
        for (const FileRecord& record : table.records())
            result.emplace_back(record.number, record.name);
        return result;
    }

    VolumeTable volumes;
    VolumeRecord* first = nullptr;  // volume number 0
    VolumeRecord* second = nullptr; // volume number 1
};

using Numbered = std::vector<std::pair<uint32_t, std::string>>;

} // namespace

// Sorting groups records by volume number and keeps their insertion order within a volume, then
// numbers them from 0; the per-volume counts stay at 2.
TEST_F(FileTableTest, SortGroupsByVolumeKeepingOrderWithinAVolume) {
    FileTable table;
    table.add(*second, "a");
    table.add(*first, "b");
    table.add(*second, "c");
    table.add(*first, "d");
    table.sort_and_renumber();
    EXPECT_EQ(numbered(table), (Numbered{{0, "b"}, {1, "d"}, {2, "a"}, {3, "c"}}));
    EXPECT_EQ(first->file_count, 2u);
    EXPECT_EQ(second->file_count, 2u);
}

// remove returns the record's volume, or nullptr for a number that is gone. After a, b, c and
// remove(1), adding d gets 3 and the count is 3 - 1 + 1 = 3; only the sort closes the gap.
TEST_F(FileTableTest, NumbersStayUntilTheNextSort) {
    FileTable table;
    table.add(*first, "a");
    table.add(*first, "b");
    table.add(*first, "c");
    EXPECT_EQ(table.remove(1), first);
    EXPECT_EQ(numbered(table), (Numbered{{0, "a"}, {2, "c"}}));
    EXPECT_EQ(table.add(*first, "d").number, 3u);
    EXPECT_EQ(table.remove(1), nullptr);
    EXPECT_EQ(first->file_count, 3u);
    table.sort_and_renumber();
    EXPECT_EQ(numbered(table), (Numbered{{0, "a"}, {1, "c"}, {2, "d"}}));
}

// Numbers 0 to 5 minus 3, 1, 5 and 4 leave 0 and 2, so the next add gets 3, one above the highest
// number left, not 6.
TEST_F(FileTableTest, RemovalsInAnyOrderKeepTheOtherRecordsAndTheirNumbers) {
    FileTable table;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        table.add(*first, name);
    for (uint32_t number : {3u, 1u, 5u, 4u})
        EXPECT_EQ(table.remove(number), first) << number;
    EXPECT_EQ(table.remove(1), nullptr);
    EXPECT_EQ(table.remove(4), nullptr);
    EXPECT_EQ(table.add(*first, "g").number, 3u);
    EXPECT_EQ(numbered(table), (Numbered{{0, "a"}, {2, "c"}, {3, "g"}}));
    EXPECT_EQ(first->file_count, 3u);
}

// Once the only record is removed the table is empty, and numbering starts again at 0.
TEST_F(FileTableTest, FirstAddInAnEmptyTableIsNumberZero) {
    FileTable table;
    EXPECT_EQ(table.add(*second, "x").number, 0u);
    table.remove(0);
    EXPECT_EQ(table.add(*second, "y").number, 0u);
}

TEST_F(FileTableTest, ClearLowersTheFileCounts) {
    FileTable table;
    table.add(*first, "a");
    table.add(*second, "b");
    table.clear();
    EXPECT_TRUE(table.records().empty());
    EXPECT_EQ(first->file_count, 0u);
    EXPECT_EQ(second->file_count, 0u);
}

// Backslashes are saved as forward slashes. The record goes on volume 1, and a record added
// without a tag is written with the same tag that file_bytes uses by default.
TEST_F(FileTableTest, SaveWritesSlashesTheTagAndTheEndMark) {
    FileTable table;
    table.add(*second, "Windows\\notepad.exe");
    std::ostringstream out;
    table.save(out);
    EXPECT_EQ(out.str(), file_bytes(1, "Windows/notepad.exe") + file_end_bytes());
}

// A file's volume byte indexes as_read, so 0 maps to second, 1 to first and 2 to second. Slashes
// come back as backslashes, tags are kept, and the loaded records are sorted, which puts b on
// first ahead of c\x and then a on second.
TEST_F(FileTableTest, LoadTiesFilesToVolumesByTheirPositionAsRead) {
    // The block as read held the volumes in the order: second, first, second again.
    const std::vector<VolumeRecord*> as_read = {second, first, second};
    std::istringstream in(file_bytes(2, "c/x", 0x12345678) + file_bytes(0, "a") +
                          file_bytes(1, "b") + file_end_bytes());
    FileTable table;
    table.load(in, as_read);
    ASSERT_EQ(table.records().size(), 3u);
    EXPECT_EQ(numbered(table), (Numbered{{0, "b"}, {1, "c\\x"}, {2, "a"}}));
    EXPECT_EQ(table.records()[0].volume, first);
    EXPECT_EQ(table.records()[1].volume, second);
    EXPECT_EQ(table.records()[1].tag, 0x12345678u);
    EXPECT_EQ(first->file_count, 1u);
    EXPECT_EQ(second->file_count, 2u);
}

// Index 2 is past the end of a two-entry volume list.
TEST_F(FileTableTest, LoadRefusesAVolumeNumberTheListDoesNotHave) {
    std::istringstream in(file_bytes(0, "a") + file_bytes(2, "b") + file_end_bytes());
    FileTable table;
    try {
        table.load(in, {first, second});
        FAIL() << "a file was tied to no volume";
    } catch (const ListError& error) {
        EXPECT_STREQ(error.what(), "Error: wrong index value of volume record.");
    }
}

// The record is 7 header bytes plus "abc", followed by a 7-byte end mark. The cuts fall at empty,
// mid-header, mid-name, after the record but before the end mark, and inside the end mark.
TEST_F(FileTableTest, LoadOfTruncatedRecordsFails) {
    const std::string whole = file_bytes(0, "abc") + file_end_bytes();
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{10}, std::size_t{13}}) {
        std::istringstream in(whole.substr(0, cut));
        FileTable table;
        EXPECT_THROW(table.load(in, {first}), ListError) << cut;
    }
}

namespace {

// Builds a record directly rather than through add, so any number can be used and no file_count
// changes.
FileRecord record_named(VolumeRecord& volume, uint32_t number, const std::string& name) {
    FileRecord record;
    record.volume = &volume;
    record.number = number;
    record.name = name;
    return record;
}

std::string text_row(const FileRecord& record) {
    std::ostringstream out;
    print_file_text_row(as_text_stream{out}, record);
    return out.str();
}

} // namespace

// The name column holds 58 bytes, and the number columns are right-aligned. A 59-byte name puts
// its 59th byte on a continuation row with blank number columns, padded with 57 spaces.
TEST_F(FileTableTest, TextRowsCutTheNameInto58BytePieces) {
    const std::string name58(58, 'n');
    EXPECT_EQ(text_row(record_named(*second, 7, name58)), "|      7 |     1 | " + name58 + " |\n");
    const std::string name59 = name58 + "x";
    EXPECT_EQ(text_row(record_named(*first, 12, name59)), "|     12 |     0 | " + name58 +
                                                              " |\n|        |       | x" +
                                                              std::string(57, ' ') + " |\n");
    EXPECT_EQ(text_row(record_named(*first, 0, "a")),
              "|      0 |     0 | a" + std::string(57, ' ') + " |\n");
}

// Padding is counted on the converted piece: 3 bytes plus 55 spaces fill the 58-byte column.
TEST_F(FileTableTest, TextRowsConvertEachPieceToTheAnsiCodePage) {
    // CP866 "При" is CP1251 "\xCF\xF0\xE8" on the default PC.
    EXPECT_EQ(text_row(record_named(*first, 1, "\x8F\xE0\xA8")),
              "|      1 |     0 | \xCF\xF0\xE8" + std::string(55, ' ') + " |\n");
}

// Hex output and a '*' fill are set before printing; afterwards 255 still prints as "ff" and the
// fill is still '*'.
TEST_F(FileTableTest, RowsLeaveTheStreamFormatAsTheyFoundIt) {
    std::ostringstream out;
    out << std::hex;
    out.fill('*');
    print_file_text_row(as_text_stream{out}, record_named(*first, 10, "a"));
    out << 255;
    EXPECT_EQ(out.str().substr(out.str().size() - 2), "ff");
    EXPECT_EQ(out.fill(), '*');
}

// A CSV row is number;volume;name with no line end, and the name is quoted by the same rules as
// csv_quote.
TEST_F(FileTableTest, CsvRowsQuoteNamesThatNeedIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dir\\plain.txt", "3;1;dir\\plain.txt"},
        {"a;b", "3;1;\"a;b\""},
        {"a,b", "3;1;\"a,b\""},
        {"say \"hi\"", "3;1;\"say \"\"hi\"\"\""},
    };
    for (const auto& [name, line] : cases) {
        std::ostringstream out;
        print_file_csv_row(as_csv_stream{out}, record_named(*second, 3, name));
        EXPECT_EQ(out.str(), line);
    }
}

// A border line comes before the header, between the header and the rows, and after the last row.
TEST_F(FileTableTest, TableTextHasHeaderRowsAndBorder) {
    FileTable table;
    table.add(*first, "a");
    std::ostringstream out;
    print_file_table_text(out, table);
    const std::string border =
        "+--------+-------+------------------------------------------------------------+\n";
    EXPECT_EQ(
        out.str(),
        border +
            "| FileNo | VolNo |                            Filename                        |\n" +
            border + "|      0 |     0 | a" + std::string(57, ' ') + " |\n" + border);
}
