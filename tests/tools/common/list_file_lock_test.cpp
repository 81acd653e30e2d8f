/*
 * Tests list_lock_file_name, ListFileLock and read_list_file on a simulated PC. SetUp writes
 * C:\lists\a.fdb, creates a sub folder, another folder and a "linked" symlink to lists, and moves
 * into C:\Users so that relative spellings resolve. TearDown resets the process state. The tests
 * expect every spelling that resolves to the folder C:\lists to give one lock file under the
 * temporary path, and that lock to turn away every such spelling while held.
 */
#include "list_file_lock.h"
#include "list_lock_probe.hpp"

#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ListFileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc.write('C', "lists/a.fdb", "FILETSIL");
        fs::create_directories(pc.host('C', "lists/sub"));
        fs::create_directories(pc.host('C', "other"));
        fs::create_directory_symlink(pc.host('C', "lists"), pc.host('C', "linked"));
        // The "..\lists" and "\lists" spellings only reach C:\lists from this directory.
        SetCurrentDirectoryA("C:\\Users");
    }
    void TearDown() override { win32::reset_process_state(); }

    std::vector<std::string> names_in(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(pc.host('C', folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    win32::TemporaryPc pc;
};

// Seven spellings of C:\lists: a change of case and slashes, a relative path, a root-relative
// path, a ".." segment, the symlink, another file in the folder, and the folder itself with a
// trailing separator.
const std::vector<std::string> SPELLINGS_OF_C_LISTS_A = {
    "c:/LISTS/A.FDB",    "..\\lists\\a.fdb",   "\\lists\\a.fdb", "C:\\lists\\sub\\..\\a.fdb",
    "C:\\linked\\a.fdb", "C:\\lists\\new.fdb", "C:\\Lists\\",
};

} // namespace

// The lock file name begins with the GetTempPathA result and is longer; the folders other, sub,
// D:\lists and the root of C each give a different name.
TEST_F(ListFileLockTest, EverySpellingOfTheListsFolderGetsOneLockFileInTheTemporaryFolder) {
    const std::string name = list_lock_file_name("C:\\lists\\a.fdb");
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temporary);
    ASSERT_GT(name.size(), length);
    EXPECT_EQ(name.substr(0, length), std::string(temporary, length));
    for (const std::string& spelling : SPELLINGS_OF_C_LISTS_A)
        EXPECT_EQ(list_lock_file_name(spelling), name) << spelling;
    for (const std::string& elsewhere :
         {"C:\\other\\a.fdb", "C:\\lists\\sub\\a.fdb", "D:\\lists\\a.fdb", "C:\\a.fdb"})
        EXPECT_NE(list_lock_file_name(elsewhere), name) << elsewhere;
}

// While the lock is held, no spelling of the folder is free but another folder is. After the scope
// ends the lock is free again, and only a.fdb and sub remain in lists.
TEST_F(ListFileLockTest, AHeldLockKeepsOutEverySpellingAndLeavesTheListsFolderAsItWas) {
    {
        const ListFileLock held("C:\\lists\\a.fdb");
        for (const std::string& spelling : SPELLINGS_OF_C_LISTS_A)
            EXPECT_FALSE(list_lock_is_free(spelling)) << spelling;
        EXPECT_TRUE(list_lock_is_free("C:\\other\\a.fdb"));
    }
    EXPECT_TRUE(list_lock_is_free("c:/LISTS/A.FDB"));
    EXPECT_EQ(names_in("lists"), (std::vector<std::string>{"a.fdb", "sub"}));
}

// With the temporary folder removed, the lock is still constructed and destroyed, the folder is
// not recreated and nothing is dropped into lists.
TEST_F(ListFileLockTest, WithoutATemporaryFolderNothingIsLeftAnywhere) {
    const std::string temporary = pc.host('C', "Users/Administrator/AppData/Local/Temp");
    fs::remove_all(temporary);
    { const ListFileLock held("C:\\lists\\a.fdb"); }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(names_in("lists"), (std::vector<std::string>{"a.fdb", "sub"}));
}

// Existing and missing files both read as true, with content set to nullopt for a missing file
// even under a missing folder, while folders read as false. In every case content is overwritten
// from "stale".
TEST_F(ListFileLockTest, ReadsWhatStandsUnderTheNameAndRefusesAFolder) {
    struct Case {
        std::string name;
        bool readable;
        std::optional<std::string> content;
    };
    const std::vector<Case> cases = {
        {"C:\\lists\\a.fdb", true, std::string("FILETSIL")},
        {"c:/LISTS/A.FDB", true, std::string("FILETSIL")},
        {"C:\\lists\\none.fdb", true, std::nullopt},
        {"C:\\missing\\none.fdb", true, std::nullopt},
        {"C:\\lists\\sub", false, std::nullopt},
        {"C:\\lists", false, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::string> content = std::string("stale");
        EXPECT_EQ(read_list_file(c.name, content), c.readable) << c.name;
        EXPECT_EQ(content, c.content) << c.name;
    }
}
