/*
 * Tests VolumeTable, which keeps at most 255 volume records sorted by type, then by unsigned
 * serial, and numbers them by position. add_or_find matches on type and serial only, and remove
 * drops a record only once it has no files left. load reads records up to an end mark and returns
 * the record behind each position read, repeats included. save writes the table's own order
 * followed by the end mark.
 */
#include "list_bytes.hpp"
#include "list_error.h"
#include "shared_test_pc.hpp"
#include "volume_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class VolumeTableTest : public ::testing::Test {
protected:
    void SetUp() override { shared_test_pc(); }

    // Lists the serials in the table's current order.
    static std::vector<uint64_t> serials(const VolumeTable& table) {
        std::vector<uint64_t> result;
        for (const VolumeRecord* record : table.records())
            result.push_back(record->fs_serial);
        return result;
    }
};

} // namespace

TEST_F(VolumeTableTest, OrderedByTypeThenUnsignedSerial) {
    VolumeTable table;
    // Added first, but its serial has the top bit set, so unsigned order puts it last; a signed
    // comparison would have put it first.
    VolumeRecord& high = table.add_or_find(3, 250, 0x8000000000000005ull);
    VolumeRecord& fat = table.add_or_find(2, 1, 4660);
    VolumeRecord& low = table.add_or_find(3, 250, 5);
    EXPECT_EQ(fat.number, 0u);
    EXPECT_EQ(low.number, 1u);
    EXPECT_EQ(high.number, 2u);
    // This reference was taken before two later inserts and still names the record now at 2, so
    // records keep their addresses while their numbers change.
    EXPECT_EQ(&table.at(2), &high);
}

TEST_F(VolumeTableTest, ExistingVolumeIsFoundWithItsOwnCodePage) {
    VolumeTable table;
    VolumeRecord& first = table.add_or_find(3, 250, 7);
    // The same type and serial with another code page finds the first record, which keeps code
    // page 250.
    VolumeRecord& again = table.add_or_find(3, 1, 7);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(again.fs_codepage, 250);
    EXPECT_EQ(table.size(), 1u);
    table.add_or_find(2, 1, 7); // another type is another volume
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(VolumeTableTest, HoldsAtMost255Volumes) {
    VolumeTable table;
    for (uint64_t serial = 0; serial < 255; ++serial)
        table.add_or_find(3, 250, serial);
    EXPECT_EQ(table.at(254).fs_serial, 254u);
    // The 256th record throws ListError with this text; the inner catch checks the text and
    // rethrows for EXPECT_THROW.
    EXPECT_THROW(
        {
            try {
                table.add_or_find(3, 250, 1000);
            } catch (const ListError& error) {
                EXPECT_STREQ(error.what(), "Error: too many records in volumes table.");
                throw;
            }
        },
        ListError);
    EXPECT_EQ(&table.add_or_find(3, 250, 17), &table.at(17)); // finding still works when full
}

TEST_F(VolumeTableTest, NumberOutsideTheTableIsRefused) {
    VolumeTable table;
    table.add_or_find(3, 250, 1);
    // A one-record table has only number 0.
    EXPECT_THROW(table.at(1), ListError);
}

TEST_F(VolumeTableTest, RemoveDeletesOnlyAnUnusedVolumeAndRenumbers) {
    VolumeTable table;
    VolumeRecord& first = table.add_or_find(2, 1, 1);
    table.add_or_find(3, 250, 2);
    first.file_count = 1;
    // A record that still counts a file stays, and no error is raised.
    table.remove(first);
    EXPECT_EQ(table.size(), 2u);
    first.file_count = 0;
    table.remove(first);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(0).fs_serial, 2u);
    // The remaining record moves to position 0 and takes that number.
    EXPECT_EQ(table.at(0).number, 0u);
    VolumeRecord stranger(4, 4, 99);
    // A record the table doesn't hold throws.
    EXPECT_THROW(table.remove(stranger), ListError);
}

TEST_F(VolumeTableTest, LoadKeepsThePositionsOfAnUnsortedBlockWithARepeatedVolume) {
    std::istringstream in(volume_bytes(3, 250, 9) + volume_bytes(2, 1, 4) +
                          volume_bytes(3, 250, 9) + volume_end_bytes() + "rest");
    VolumeTable table;
    const auto as_read = table.load(in);
    // The table itself is sorted and holds the repeated volume once.
    EXPECT_EQ(serials(table), (std::vector<uint64_t>{4, 9}));
    ASSERT_EQ(as_read.size(), 3u);
    EXPECT_EQ(as_read[0]->fs_serial, 9u);
    EXPECT_EQ(as_read[1]->fs_serial, 4u);
    // The repeat points to the same record as its first read.
    EXPECT_EQ(as_read[2], as_read[0]);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest"); // the end mark is consumed, nothing more
}

TEST_F(VolumeTableTest, LoadTakes255VolumesAndRefusesA256th) {
    std::string block;
    for (uint64_t serial = 0; serial < 255; ++serial)
        block += volume_bytes(3, 250, serial);
    std::istringstream full(block + volume_end_bytes());
    VolumeTable table;
    // Exactly 255 records fill the table and are accepted.
    EXPECT_EQ(table.load(full).size(), 255u);

    std::istringstream over(block + volume_bytes(3, 250, 255) + volume_end_bytes());
    VolumeTable refused;
    try {
        refused.load(over);
        FAIL() << "a 256th volume was taken";
    } catch (const ListError& error) {
        // The loading limit has its own message, distinct from the add_or_find one.
        EXPECT_STREQ(error.what(), "Error: too many records in volumes table loading from file.");
    }
}

TEST_F(VolumeTableTest, LoadOfATruncatedBlockFails) {
    for (const std::string& bytes : {std::string(), volume_bytes(3, 250, 1),
                                     volume_bytes(3, 250, 1) + std::string(4, '\xFA')}) {
        std::istringstream in(bytes);
        VolumeTable table;
        EXPECT_THROW(table.load(in), ListError) << bytes.size();
    }
}

TEST_F(VolumeTableTest, SaveWritesTableOrderAndTheEndMark) {
    VolumeTable table;
    table.add_or_find(3, 250, 0x0102030405060708ull);
    table.add_or_find(1, 1, 0xA1B2C3D4ull);
    std::ostringstream out;
    table.save(out);
    // Type 1 sorts before type 3, so the second record added is written first.
    EXPECT_EQ(out.str(), volume_bytes(1, 1, 0xA1B2C3D4ull) +
                             volume_bytes(3, 250, 0x0102030405060708ull) + volume_end_bytes());
}

TEST_F(VolumeTableTest, DeviceNameIsTheMountedRootOrNA) {
    VolumeTable table;
    EXPECT_EQ(table.add_or_find(3, 250, shared_test_pc().serial('C')).device_name, "C:\\");
    EXPECT_EQ(table.add_or_find(2, 1, shared_test_pc().serial('D')).device_name, "D:\\");
    // A serial with no mounted volume gets N/A as its device name.
    EXPECT_EQ(table.add_or_find(5, 4, 0x1234).device_name, "N/A");
}
