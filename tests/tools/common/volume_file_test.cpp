/*
 * Tests locate_volume_file, which splits a file path into its volume's type, code page and serial
 * plus a root-less CP866 path. Also tests volume_file_path_fits, which checks a path against the
 * 1024-byte limit.
 */
#include "shared_test_pc.hpp"
#include "volume_file.h"

#include <gtest/gtest.h>

namespace {

class VolumeFileTest : public ::testing::Test {
protected:
    void SetUp() override { shared_test_pc(); }
};

} // namespace

TEST_F(VolumeFileTest, FilesSplitIntoVolumeAndCp866Path) {
    const std::string folder = "\xC4\xE0\xED\xED\xFB\xE5"; // "Данные" in CP1251
    shared_test_pc().write_file("D:\\" + folder + "\\a.txt", "a");
    VolumeFile file;
    // The lower-case drive letter still finds D:.
    ASSERT_TRUE(locate_volume_file("d:\\" + folder + "\\a.txt", LocateFor::list_entry, file));
    EXPECT_EQ(file.fs_type, 2);
    EXPECT_EQ(file.fs_codepage, 1);
    EXPECT_EQ(file.fs_serial, shared_test_pc().serial('D'));
    EXPECT_EQ(file.path, "\x84\xA0\xAD\xAD\xEB\xA5\\a.txt"); // "Данные" in CP866
}

TEST_F(VolumeFileTest, PathAndTerminatorMustFit1024Bytes) {
    VolumeFile file;
    file.path = std::string(1023, 'p');
    EXPECT_TRUE(volume_file_path_fits(file));
    file.path += 'p';
    ::testing::internal::CaptureStderr();
    // 1024 bytes plus the terminator makes 1025, one past the limit.
    EXPECT_FALSE(volume_file_path_fits(file));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: too long absolute file path (limit = 1024).\n");
}
