/*
 * Tests RegistryKeyTable on its own: the text table layout, key_count bookkeeping on the hive file
 * records it references, stable sorting with renumbering, and the end record written after the
 * last key.
 */
#include "icregs_test_pc.hpp"
#include "registry_key_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class KeyTable : public IcregsTestPc {};

const std::string BORDER =
    "+-------+--------+------------------------------------------------------------+\n";
const std::string TITLE =
    "| RecNo | FileNo |                   Registry key name                        |\n";

std::string text_of(const RegistryKeyTable& table) {
    std::ostringstream out;
    print_registry_table_text(out, table);
    return out.str();
}

TEST_F(KeyTable, CutsLongNamesIntoRowsOf58) {
    hive::FileRecord file;
    file.number = 3;
    RegistryKeyTable table;
    table.add(file, std::string(56, 'k'), ""); // \k...k\ is 58 characters
    table.add(file, std::string(57, 'k'), ""); // 59 characters
    // A 58-character name fits the row exactly; a 59-character one fills the row with its first 58
    // and puts the closing backslash on a following row with blank RecNo and FileNo, padded to the
    // column width.
    EXPECT_EQ(text_of(table), BORDER + TITLE + BORDER + "|     0 |      3 | \\" +
                                  std::string(56, 'k') + "\\ |\n" + "|     1 |      3 | \\" +
                                  std::string(57, 'k') + " |\n" + "|       |        | \\" +
                                  std::string(57, ' ') + " |\n" + BORDER);
}

TEST_F(KeyTable, ShowsKeysValuesAndRootValues) {
    hive::FileRecord file;
    RegistryKeyTable table;
    table.add(file, "K", "");
    table.add(file, "K", "V");
    table.add(file, "", "V");
    const std::string text = text_of(table);
    EXPECT_NE(text.find("| \\K\\ "), std::string::npos);
    EXPECT_NE(text.find("| \\K\\V "), std::string::npos);
    EXPECT_NE(text.find("| \\V "), std::string::npos);
}

TEST_F(KeyTable, CountsEveryReferenceOfAHiveFile) {
    hive::FileRecord file;
    RegistryKeyTable table;
    EXPECT_EQ(table.add(file, "K", "").number, 0u);
    EXPECT_EQ(table.add(file, "K", "").number, 1u);
    EXPECT_EQ(file.key_count, 2u);
    // remove takes a record number and returns the hive file it referenced; numbers are not
    // reused, so number 0 is gone the second time and null comes back.
    EXPECT_EQ(table.remove(0), &file);
    EXPECT_EQ(table.remove(0), nullptr);
    EXPECT_EQ(file.key_count, 1u);
    table.clear();
    EXPECT_EQ(file.key_count, 0u);
}

TEST_F(KeyTable, SortsByHiveFileKeepingTheOrderWithinOne) {
    hive::FileRecord first, second;
    first.number = 0;
    second.number = 1;
    RegistryKeyTable table;
    table.add(second, "a", "");
    table.add(first, "b", "");
    table.add(second, "c", "");
    table.add(first, "d", "");
    // Records sort by hive file number, keep their insertion order within a file, then get numbers
    // 0 to 3 in the new order.
    table.sort_and_renumber();
    std::string order;
    for (const RegistryKeyRecord& record : table.records())
        order += record.key_name + std::to_string(record.number);
    EXPECT_EQ(order, "b0d1a2c3");
}

TEST_F(KeyTable, WritesTheEndRecord) {
    std::ostringstream out;
    write_registry_key_record(out, RegistryKeyRecord());
    EXPECT_EQ(out.str(), std::string("\0\0\0\xBE\xBA\xAD\xBA", 7));
}

} // namespace
