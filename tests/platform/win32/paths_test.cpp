/*
 * Tests Windows path handling on a temporary PC. It covers GetFullPathNameA against the current
 * directory and its buffer sizes, the mapping between Windows names and host files through
 * host_path and windows_path, and case-insensitive lookups that follow host renames and hold under
 * many threads. It also covers attributes, offline marks, WoW64 redirection, and the current
 * directory taken from the host at start-up. host_path resolves each component of a Windows name
 * under the drive's host folder without regard to case, with ANSI names meeting the host's UTF-8
 * ones. windows_path goes the other way and gives an empty string for anything outside a drive.
 */
#include <host_path.h>
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class Paths : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
    // Returns "(failed)" both when the call fails and when the result would not fit in MAX_PATH,
    // so a test compares strings only.
    std::string full(const char* name) {
        char buffer[MAX_PATH];
        const DWORD n = GetFullPathNameA(name, MAX_PATH, buffer, nullptr);
        return n && n < MAX_PATH ? std::string(buffer, n) : "(failed)";
    }
};

// One expectation for GetFullPathNameA: the name given and the full path it must yield.
struct FullPathCase {
    const char* name;
    const char* full;
};

// With the current directory C:\Windows.
const FullPathCase full_paths[] = {
    {"notepad.exe", "C:\\Windows\\notepad.exe"},
    {"..\\..\\..\\x.txt", "C:\\x.txt"},
    {"c:/a/./b/../c", "C:\\a\\c"},
    {"\\top\\f", "C:\\top\\f"},
    {"C:sub", "C:\\Windows\\sub"},
    {"D:dir\\f", "D:\\dir\\f"},
    {"D:..", "D:\\"},
    {"C:\\dir\\", "C:\\dir\\"},
    {"name. ", "C:\\Windows\\name"},
    {"\\\\.\\C:", "\\\\.\\C:"},
};

// The cases show the rules. Going up past the root stops at the root, and forward slashes become
// backslashes. "C:sub" uses C's current directory, while "D:dir" lands at D's root. Trailing dots
// and spaces are dropped, and device names stay as given.
TEST_F(Paths, FullPathsAgainstTheCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Windows"));
    for (const FullPathCase& c : full_paths)
        EXPECT_EQ(c.full, full(c.name)) << c.name;
}

TEST_F(Paths, CurrentDirectoryMustExist) {
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\Missing"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    char buffer[MAX_PATH];
    EXPECT_EQ(3u, GetCurrentDirectoryA(MAX_PATH, buffer));
    EXPECT_STREQ("D:\\", buffer);
}

TEST_F(Paths, ShortBufferGivesTheSizeNeeded) {
    char buffer[8] = "xxxxxxx";
    LPSTR file_part = nullptr;
    EXPECT_EQ(9u, GetFullPathNameA("C:\\a\\bcd", 8, buffer, &file_part)); // 8 characters + NUL
    // "C:\a\bc" is 7 characters and needs 8 bytes. A 7-byte buffer makes the call return 8; an
    // 8-byte buffer makes it return 7 and point file_part 5 bytes in, past "C:\a\".
    EXPECT_EQ(8u, GetFullPathNameA("C:\\a\\bc", 7, buffer, &file_part));
    EXPECT_EQ(7u, GetFullPathNameA("C:\\a\\bc", 8, buffer, &file_part));
    EXPECT_STREQ("C:\\a\\bc", buffer);
    EXPECT_EQ(buffer + 5, file_part);
    // An empty name fails and returns 0.
    EXPECT_EQ(0u, GetFullPathNameA("", 8, buffer, nullptr));
}

TEST_F(Paths, HostPathFindsFilesWithoutRegardToCase) {
    // Components that exist take the host's spelling. Missing ones such as new and file.txt keep
    // the spelling given, and forward slashes are accepted as separators.
    EXPECT_EQ(pc.host('C', "Windows/notepad.exe"), host_path("c:\\WINDOWS\\NOTEPAD.EXE"));
    EXPECT_EQ(pc.host('C', "Windows/new/file.txt"), host_path("C:/windows/new/file.txt"));
    // Cyrillic names: the host keeps UTF-8, the program sees the ANSI code page (1251).
    pc.write('C', "\xD0\x94\xD0\xBE\xD0\xBA/a.txt", "x"); // "Dok" in Cyrillic
    // The folder's name in ANSI bytes finds the folder stored in UTF-8 on the host, and A.TXT
    // finds a.txt.
    EXPECT_EQ(pc.host('C', "\xD0\x94\xD0\xBE\xD0\xBA/a.txt"), host_path("C:\\\xE4\xEE\xEA\\A.TXT"));
}

TEST_F(Paths, HostNamesThatDifferInCaseOnlyEachLeadToTheirOwnFile) {
    pc.write('C', "dir/name.txt", "a");
    pc.write('C', "dir/NAME.txt", "b");
    host_path("C:\\DIR\\Name.txt"); // the folders are listed now
    // When two host names differ only in case, the name typed exactly as one of them finds that
    // one.
    EXPECT_EQ(pc.host('C', "dir/name.txt"), host_path("C:\\DIR\\name.txt"));
    EXPECT_EQ(pc.host('C', "dir/NAME.txt"), host_path("C:\\DIR\\NAME.txt"));
}

TEST_F(Paths, ANameInAnotherCaseFollowsItsFolderAsItChanges) {
    pc.write('C', "dir/Name.txt", "a");
    // After each host rename the same Windows name finds the renamed file. Once the file is gone,
    // the missing name keeps the spelling given, under the folder's new host name.
    EXPECT_EQ(pc.host('C', "dir/Name.txt"), host_path("C:\\DIR\\NAME.TXT"));
    std::filesystem::rename(pc.host('C', "dir/Name.txt"), pc.host('C', "dir/nAME.txt"));
    EXPECT_EQ(pc.host('C', "dir/nAME.txt"), host_path("C:\\DIR\\NAME.TXT"));
    std::filesystem::rename(pc.host('C', "dir"), pc.host('C', "Dir"));
    EXPECT_EQ(pc.host('C', "Dir/nAME.txt"), host_path("C:\\DIR\\NAME.TXT"));
    std::filesystem::remove(pc.host('C', "Dir/nAME.txt"));
    EXPECT_EQ(pc.host('C', "Dir/NAME.TXT"), host_path("C:\\DIR\\NAME.TXT"));
}

TEST_F(Paths, LookUpsFromManyThreadsAtOnceEachFindTheirFile) {
    const int files = 200;
    for (int i = 0; i < files; ++i)
        pc.write('C', "d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt", "x");
    // One counter per thread. Each thread writes only its own slot, and join() orders those writes
    // before the final check.
    std::vector<int> found(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &found] {
            for (int round = 0; round < 5; ++round)
                for (int i = 0; i < files; ++i) {
                    std::string name =
                        "C:\\d" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".txt";
                    if ((i + t) % 3 == 0) // typed in another case by some threads, not others
                        for (char& c : name)
                            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    char full[MAX_PATH];
                    // The full path goes through lookup twice, and the archive attribute shows the
                    // file was found.
                    if (GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr) &&
                        GetFileAttributesA(full) == FILE_ATTRIBUTE_ARCHIVE)
                        ++found[t];
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must find all 200 files in each of its 5 rounds: 1000 apiece.
    EXPECT_EQ(std::vector<int>(8, 5 * files), found);
}

TEST_F(Paths, HostFilesGetTheWindowsPathOfTheirDrive) {
    pc.write('C', "dir/a.txt", "x");
    pc.write('C', "\xD0\x94\xD0\xBE\xD0\xBA/b.txt", "x"); // "Dok" in Cyrillic
    // The parent of drive C's host folder is where the sibling folder Cx is created.
    const std::filesystem::path drives = std::filesystem::path(pc.host('C', "")).parent_path();
    std::filesystem::create_directories(drives / "Cx");
    const struct {
        std::string host;
        std::string windows;
    } cases[] = {
        {pc.host('C', "dir/a.txt"), "C:\\dir\\a.txt"},
        {pc.host('C', "dir/none.txt"), "C:\\dir\\none.txt"},
        {pc.host('C', "dir/../dir/./a.txt"), "C:\\dir\\a.txt"},
        {pc.host('C', "\xD0\x94\xD0\xBE\xD0\xBA/b.txt"), "C:\\\xC4\xEE\xEA\\b.txt"},
        {pc.host('C', ""), "C:\\"},
        {pc.host('D', "x"), "D:\\x"},
        // A folder whose name only starts like a drive's lies on no drive.
        {(drives / "Cx" / "a.txt").string(), ""},
        {"/", ""},
    };
    // windows_path resolves . and .., turns UTF-8 names into ANSI, maps files that do not exist as
    // well, and gives an empty string outside every drive.
    for (const auto& c : cases)
        EXPECT_EQ(c.windows, windows_path(c.host)) << c.host;
}

TEST_F(Paths, NoNameLeadsOutOfTheDrive) {
    EXPECT_EQ(pc.host('C', "etc/passwd"), host_path("\\\\?\\C:\\..\\..\\..\\etc\\passwd"));
    EXPECT_EQ(pc.host('D', "x"), host_path("D:\\..\\..\\x"));
}

TEST_F(Paths, FileAttributes) {
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\Windows\\notepad.exe"));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("c:\\windows"));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("D:\\"));
    struct Missing {
        const char* name;
        DWORD error;
    } missing[] = {{"C:\\Windows\\none.exe", ERROR_FILE_NOT_FOUND},
                   {"C:\\None\\x.exe", ERROR_PATH_NOT_FOUND},
                   {"Q:\\x", ERROR_PATH_NOT_FOUND}};
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND. A missing folder or drive
    // gives ERROR_PATH_NOT_FOUND.
    for (const Missing& m : missing) {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m.name)) << m.name;
        EXPECT_EQ(m.error, GetLastError()) << m.name;
    }
}

TEST_F(Paths, OfflineFilesAreMarked) {
    pc.write('D', "archive/old.doc", "x");
    // The offline list matches names without regard to case, and only listed files get
    // FILE_ATTRIBUTE_OFFLINE added.
    pc.config().offline_files = {"d:\\ARCHIVE\\old.doc"};
    pc.apply();
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE,
              GetFileAttributesA("D:\\archive\\old.doc"));
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\Windows\\notepad.exe"));
}

TEST_F(Paths, SystemFolderOfA32BitProgramUnderWow64) {
    pc.write('C', "Windows/SysWOW64/only32.dll", "");
    // With redirection on, System32 names reach files in SysWOW64. Disabled, they reach the real
    // System32, and reverting with the saved value turns redirection back on.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Windows\\System32\\only32.dll"));
    PVOID old = nullptr;
    ASSERT_TRUE(Wow64DisableWow64FsRedirection(&old));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Windows\\System32\\only32.dll"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Windows\\System32\\config\\SYSTEM"));
    ASSERT_TRUE(Wow64RevertWow64FsRedirection(old));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Windows\\System32\\only32.dll"));
}

TEST_F(Paths, HostWorkingFolderOnADriveIsTheCurrentDirectory) {
    // The host working folder is moved into drive C's Windows folder, and reset_process_state
    // derives the current directory from it. The host folder is restored before the check, so the
    // test leaves it as it was.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(pc.host('C', "Windows"));
    win32::reset_process_state();
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    std::filesystem::current_path(previous);
    EXPECT_STREQ("C:\\Windows", buffer);
}

} // namespace
