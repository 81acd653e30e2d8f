/*
 * Tests the volume lookups against the simulated PC, where C: is type 3 and D: is type 2.
 * detect_volume_fs reads a root's type and serial, and find_by_path and find_by_root map paths and
 * roots to mounted volumes. device_by_serial and root_by_serial go back from a serial to its root,
 * and root_by_serial also requires the type to match.
 */
#include "shared_test_pc.hpp"
#include "volume_list.h"

#include <gtest/gtest.h>

namespace {

class VolumeListTest : public ::testing::Test {
protected:
    void SetUp() override { shared_test_pc(); }
};

} // namespace

TEST_F(VolumeListTest, DetectsTheDrivesOfThePc) {
    const DetectedFs c = detect_volume_fs("C:\\");
    EXPECT_EQ(c.fs_type, 3);
    EXPECT_EQ(c.fs_serial, shared_test_pc().serial('C'));
    const DetectedFs d = detect_volume_fs("d:\\");
    EXPECT_EQ(d.fs_type, 2);
    EXPECT_EQ(d.fs_serial, shared_test_pc().serial('D'));
    // An unknown drive gives type 0 rather than an error.
    EXPECT_EQ(detect_volume_fs("Q:\\").fs_type, 0);
}

TEST_F(VolumeListTest, PathsFindTheirVolume) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\Windows\\notepad.exe", "C:\\"},
        {"c:\\dir", "C:\\"},
        {"D:\\x", "D:\\"},
        {"A:\\x", ""},
        {"B:\\x", ""},
        {"Q:\\x", ""},
        {"\\\\server\\share\\x", ""},
    };
    for (const auto& [path, expected] : cases) {
        // Seeded to show that a failed lookup clears the root, while a found one comes back
        // upper-cased.
        std::string root = "stale";
        EXPECT_EQ(VolumeList::find_by_path(path, root), !expected.empty()) << path;
        EXPECT_EQ(root, expected) << path;
    }
}

TEST_F(VolumeListTest, RootsGiveTypeAndSerial) {
    uint8_t type = 0;
    uint64_t serial = 0;
    ASSERT_TRUE(VolumeList::find_by_root("c:\\", type, serial));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(serial, shared_test_pc().serial('C'));
    EXPECT_FALSE(VolumeList::find_by_root("E:\\", type, serial));
}

TEST_F(VolumeListTest, SerialsGiveRootsOnlyForTheirType) {
    const uint64_t c = shared_test_pc().serial('C');
    EXPECT_EQ(VolumeList::device_by_serial(c), "C:\\");
    EXPECT_EQ(VolumeList::device_by_serial(42), "");
    EXPECT_EQ(VolumeList::root_by_serial(3, c), "C:\\");
    EXPECT_EQ(VolumeList::root_by_serial(3, 42), "");
    ::testing::internal::CaptureStderr();
    // C:'s serial asked for with type 2 finds nothing. The warning gives the serial in 16 hex
    // digits, then the type asked for and the type found.
    EXPECT_EQ(VolumeList::root_by_serial(2, c), "");
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "Warning: found FS with serial number (0x3C5E1A2B7D9F0468) doesn't match filesystem type "
        "(02, 0x03).\n");
}
