/*
 * Tests the path helpers against the shared simulated PC. resolve_file_path makes existing file
 * names absolute and canonical, or prints why it refused; get_final_path_name asks for a path's
 * final name. is_local_final_path accepts only extended drive paths, and volume_path_to_local
 * turns a stored volume type, serial and path back into a local path.
 */
#include "path_resolution.h"
#include "shared_test_pc.hpp"

#include <gtest/gtest.h>

namespace {

class PathResolutionTest : public ::testing::Test {
protected:
    // Touching the shared PC here builds it once, before any test body runs.
    void SetUp() override { shared_test_pc(); }

    static std::string resolve_error(const std::string& name) {
        // Seeded so the checks below can see that a refusal leaves the out parameter as it was.
        std::string path = "untouched";
        ::testing::internal::CaptureStderr();
        const bool resolved = resolve_file_path(name, path);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(resolved) << name;
        EXPECT_EQ(path, "untouched");
        return error;
    }
};

} // namespace

TEST_F(PathResolutionTest, ExistingFilesResolveToAbsolutePaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\Windows\\notepad.exe", "C:\\Windows\\notepad.exe"},
        {"c:\\windows\\..\\Windows\\notepad.exe", "C:\\Windows\\notepad.exe"},
        {"C:/Windows/notepad.exe", "C:\\Windows\\notepad.exe"},
    };
    for (const auto& [name, expected] : cases) {
        std::string path;
        EXPECT_TRUE(resolve_file_path(name, path)) << name;
        EXPECT_EQ(path, expected) << name;
    }
}

TEST_F(PathResolutionTest, RefusalsSayWhy) {
    EXPECT_EQ(resolve_error(""), "Error: wrong file name specified ().\n");
    EXPECT_EQ(resolve_error("C:\\Windows"), "Error: file C:\\Windows has unsupported type.\n");
    EXPECT_EQ(resolve_error("C:\\Windows\\missing.exe"), "Error: can't resolve file path.\n");
    // A 300-character name is past what the resolver accepts, and it gets the same message as a
    // missing file.
    EXPECT_EQ(resolve_error("C:\\" + std::string(300, 'x')), "Error: can't resolve file path.\n");
}

TEST_F(PathResolutionTest, FinalPathsOfFilesAndFolders) {
    std::string final_path;
    ASSERT_TRUE(get_final_path_name("c:\\windows\\NOTEPAD.EXE", final_path));
    // Only the length and the drive are compared, which leaves open how the rest of the final name
    // is cased.
    EXPECT_EQ(final_path.size(), std::string("C:\\Windows\\notepad.exe").size());
    EXPECT_EQ(final_path.substr(0, 3), "C:\\");
    ASSERT_TRUE(get_final_path_name("C:\\Windows", final_path));
    EXPECT_FALSE(get_final_path_name("C:\\nowhere\\x", final_path));
}

TEST_F(PathResolutionTest, OnlyExtendedDrivePathsAreLocal) {
    EXPECT_TRUE(is_local_final_path("\\\\?\\C:\\Windows"));
    EXPECT_TRUE(is_local_final_path("\\\\?\\z:"));
    EXPECT_FALSE(is_local_final_path("\\\\?\\UNC\\server\\share\\x"));
    EXPECT_FALSE(is_local_final_path("\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x"));
    EXPECT_FALSE(is_local_final_path("C:\\Windows"));
    // The bare prefix with no drive after it is refused as well.
    EXPECT_FALSE(is_local_final_path("\\\\?\\"));
}

TEST_F(PathResolutionTest, StoredLocationsBecomeLocalPaths) {
    std::string local;
    ASSERT_TRUE(volume_path_to_local(3, shared_test_pc().serial('C'), "lists\\a.fdb", local));
    EXPECT_EQ(local, "C:\\lists\\a.fdb");
    // No volume of type 3 has serial 99, so there is nothing to map to.
    EXPECT_FALSE(volume_path_to_local(3, 99, "x", local));
}
