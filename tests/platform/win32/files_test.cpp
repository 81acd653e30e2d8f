/*
 * Exercises Win32 file calls against a temporary PC whose drives live in host folders. The calls
 * covered are opening files and folders, final paths through links, lookups of functions reported
 * missing, FindFirstFileA patterns, reading, moving, deleting, the system and profile folders, the
 * module file name, the shared program folder and drive types. Each test builds a fresh
 * win32::TemporaryPc: pc.write and pc.host place and find host files behind a drive letter, and
 * pc.config() followed by pc.apply() changes settings mid-test. Failures are checked together with
 * the GetLastError code each one sets.
 */
#include <host_path.h>
#include <userenv.h>
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Files : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
    // Access 0 opens the file for attributes only. The default flags include
    // FILE_FLAG_BACKUP_SEMANTICS, without which a folder cannot be opened.
    HANDLE open(const char* name,
                DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_ARCHIVE) {
        return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    }
    using FinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    // Looks the function up at run time through GetProcAddress, so a test can see it reported
    // missing. It returns nullptr then.
    FinalPath final_path_call() {
        return reinterpret_cast<FinalPath>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA"));
    }
};

TEST_F(Files, FoldersOpenOnlyWithBackupSemantics) {
    // Without backup semantics, opening a folder fails with ERROR_ACCESS_DENIED.
    EXPECT_EQ(INVALID_HANDLE_VALUE, open("C:\\Windows", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    HANDLE folder = open("C:\\Windows");
    ASSERT_NE(INVALID_HANDLE_VALUE, folder);
    EXPECT_TRUE(CloseHandle(folder));
    // A second close of the same handle fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(folder));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(Files, MissingFileCannotBeOpened) {
    EXPECT_EQ(INVALID_HANDLE_VALUE, open("C:\\Windows\\none.exe"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(Files, FinalPathFollowsLinksToWhereTheFileIs) {
    // A host directory symlink makes D:\junction lead to C:\Windows, so the final path resolves
    // onto drive C.
    std::filesystem::create_directory_symlink(pc.host('C', "Windows"), pc.host('D', "junction"));
    FinalPath final_path = final_path_call();
    ASSERT_NE(nullptr, final_path);
    // The drive letter and link name are typed in another case and still open.
    HANDLE file = open("d:\\JUNCTION\\notepad.exe");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[MAX_PATH];
    // 26 is the length of \\?\C:\Windows\notepad.exe without its NUL: 4 for the prefix plus 22.
    EXPECT_EQ(26u, final_path(file, buffer, MAX_PATH, 0));
    EXPECT_STREQ("\\\\?\\C:\\Windows\\notepad.exe", buffer);
    // A 26-byte buffer cannot also hold the NUL, so the call returns 27: the 26 characters plus
    // one.
    EXPECT_EQ(27u, final_path(file, buffer, 26, 0)); // too small: the size needed
    CloseHandle(file);
}

TEST_F(Files, FunctionsCanBeReportedMissing) {
    // Listing a name in missing_procs makes GetProcAddress fail for it with ERROR_PROC_NOT_FOUND.
    // Other exports of the same module still resolve, even when the module is named without
    // ".dll".
    pc.config().missing_procs = {"GetFinalPathNameByHandleA"};
    pc.apply();
    EXPECT_EQ(nullptr, final_path_call());
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_NE(nullptr, GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process"));
}

TEST_F(Files, FindFirstFileMatchesPatterns) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\Users\\Administrator\\NTUSER.DAT", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // An exact name with no wildcards gives one match, spelled as the host stores it (lower case)
    // although it was asked for in upper case.
    EXPECT_STREQ("ntuser.dat", data.cFileName);
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(find));

    // ? matches one character, so *.EX? matches notepad.exe without regard to case. The size
    // reported is the host file's 8 bytes.
    find = FindFirstFileA("C:\\Windows\\*.EX?", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    EXPECT_STREQ("notepad.exe", data.cFileName);
    EXPECT_EQ(8u, data.nFileSizeLow);
    FindClose(find);

    // Stars and question marks in several positions, including a doubled star, all match the same
    // file.
    for (const char* pattern :
         {"C:\\Windows\\N*P*D.*", "C:\\Windows\\*e", "C:\\Windows\\**t*?*.exe"}) {
        find = FindFirstFileA(pattern, &data);
        ASSERT_NE(INVALID_HANDLE_VALUE, find) << pattern;
        EXPECT_STREQ("notepad.exe", data.cFileName) << pattern;
        FindClose(find);
    }
    // A pattern with many stars in a row must end without a match rather than succeed.
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              FindFirstFileA("C:\\Windows\\*a*a*a*a*a*a*a*a*a*a*a*a*z", &data));
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND. A pattern in a missing
    // folder gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA("C:\\Users\\Administrator\\ntuser.man", &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA("C:\\None\\*", &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST_F(Files, ReadsFileContent) {
    pc.write('D', "list.txt", "hello");
    HANDLE file = CreateFileA("D:\\list.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[16] = {};
    DWORD read = 0;
    // SetFilePointer returns the new position, 1. A 16-byte read then gets the 4 bytes left of
    // "hello", and the zeroed buffer keeps the result NUL-terminated.
    EXPECT_EQ(1u, SetFilePointer(file, 1, nullptr, FILE_BEGIN));
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(4u, read);
    EXPECT_STREQ("ello", buffer);
    CloseHandle(file);
}

TEST_F(Files, MoveReplacesOnlyWhenAskedAndNeverAFolder) {
    pc.write('D', "new.txt", "new");
    pc.write('D', "old.txt", "old");
    // Without MOVEFILE_REPLACE_EXISTING, an existing target gives ERROR_ALREADY_EXISTS. A folder
    // target is refused even with the flag, and a missing source gives ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(MoveFileExA("D:\\new.txt", "D:\\old.txt", 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_FALSE(MoveFileExA("D:\\new.txt", "C:\\Windows", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_FALSE(MoveFileExA("D:\\none.txt", "D:\\old.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // The target typed as OLD.TXT is old.txt. After the move the source name is gone, and old.txt
    // holds "new".
    EXPECT_TRUE(MoveFileExA("D:\\new.txt", "D:\\OLD.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("D:\\new.txt"));
    char buffer[8] = {};
    DWORD read = 0;
    HANDLE file = CreateFileA("D:\\old.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_STREQ("new", buffer);
    CloseHandle(file);
}

TEST_F(Files, DeleteRemovesFilesButNotFolders) {
    pc.write('D', "gone.txt", "x");
    EXPECT_TRUE(DeleteFileA("D:\\gone.txt"));
    EXPECT_FALSE(DeleteFileA("D:\\gone.txt"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // Deleting a folder is refused with ERROR_ACCESS_DENIED, and the folder stays.
    EXPECT_FALSE(DeleteFileA("C:\\Windows"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Windows"));
}

TEST_F(Files, SystemAndProfileDirectories) {
    char buffer[MAX_PATH];
    // C:\Windows\System32 is 19 characters. A 19-byte buffer has no room for the NUL, so the
    // second call returns 20.
    EXPECT_EQ(19u, GetSystemDirectoryA(buffer, MAX_PATH));
    EXPECT_STREQ("C:\\Windows\\System32", buffer);
    EXPECT_EQ(20u, GetSystemDirectoryA(buffer, 19));

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // A size of 5 is too small, so the call fails with ERROR_INSUFFICIENT_BUFFER and sets size to
    // 23: 22 characters plus NUL. The next call reuses that size and succeeds.
    DWORD size = 5;
    EXPECT_FALSE(GetUserProfileDirectoryA(token, buffer, &size));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(23u, size);
    EXPECT_TRUE(GetUserProfileDirectoryA(token, buffer, &size));
    EXPECT_STREQ("C:\\Users\\Administrator", buffer);
    CloseHandle(token);
}

TEST_F(Files, ModuleFileNameIsInTheProgramFolder) {
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // The process's own path lies in the program folder, with no extension.
    EXPECT_EQ("C:\\Program Files\\Tavrel\\win32_test", std::string(buffer, n));
    // A 10-byte buffer gets 9 characters and a NUL. The call returns the full 10 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(10u, GetModuleFileNameA(nullptr, buffer, 10));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_STREQ("C:\\Progra", buffer);
}

// Every process of the build sees the build's programs folder there, also one whose executable
// lies elsewhere, as this test's does: a file of the folder is the same file for every program.
TEST_F(Files, TheProgramFolderIsTheProgramsFolderOfTheBuild) {
    // Both sides go through canonical, so links on the host do not make the same folder compare
    // unequal.
    EXPECT_EQ(std::filesystem::canonical(PROGRAMS_DIR),
              std::filesystem::canonical(host_path("C:\\Program Files\\Tavrel")));
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\Program Files\\Tavrel\\icfiles.bat"));
    // The module name reported for this process has no file in the folder.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Program Files\\Tavrel\\win32_test"));
    HANDLE file = open("c:\\program files\\tavrel\\ICFILES.BAT");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[MAX_PATH];
    // VOLUME_NAME_DOS gives the \\?\C: form, and the name comes back in the host file's case, not
    // as it was typed.
    const DWORD n = final_path_call()(file, buffer, MAX_PATH, VOLUME_NAME_DOS);
    EXPECT_EQ("\\\\?\\C:\\Program Files\\Tavrel\\icfiles.bat", std::string(buffer, n));
    CloseHandle(file);
}

TEST_F(Files, DrivesAndTheirTypes) {
    // Adds drive R as a CD-ROM drive with empty settings; apply() makes it visible.
    pc.config().drives.push_back({'R', machine::DriveType::cdrom, "", 0, false, ""});
    pc.apply();
    EXPECT_EQ(static_cast<UINT>(DRIVE_FIXED), GetDriveTypeA("C:\\"));
    EXPECT_EQ(static_cast<UINT>(DRIVE_CDROM), GetDriveTypeA("r:\\"));
    EXPECT_EQ(static_cast<UINT>(DRIVE_NO_ROOT_DIR), GetDriveTypeA("Q:\\"));
    // Bit n stands for drive letter 'A' + n. C and D are bits 2 and 3, and R is bit 17, so the
    // mask is 4 + 8 + 131072 = 131084.
    EXPECT_EQ((1u << 2) | (1u << 3) | (1u << ('R' - 'A')), GetLogicalDrives());
}

} // namespace
