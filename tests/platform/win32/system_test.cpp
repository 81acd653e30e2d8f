/*
 * Checks what the simulated PC reports through the system calls: version, WOW64 state, environment
 * strings, the temporary folder and token rules. Each test starts from the defaults of a fresh
 * TemporaryPc, edits pc.config() and calls pc.apply() before the calls that should see the change.
 * An entry in failing_calls makes the named call fail with the given error.
 */
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

class System : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
};

TEST_F(System, VersionOfThePc) {
    OSVERSIONINFOA info = {};
    // Zero-initialized, so dwOSVersionInfoSize is 0 and the call must refuse the structure.
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_EQ(1u, info.dwMinorVersion);
    EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), info.dwPlatformId);
    pc.config().os = {5, 1, 2600, "Service Pack 3"};
    pc.apply();
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(5u, info.dwMajorVersion);
    EXPECT_STREQ("Service Pack 3", info.szCSDVersion);
    pc.config().failing_calls = {{"GetVersionExA", ERROR_ACCESS_DENIED}};
    pc.apply();
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(System, Wow64) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
    pc.config().wow64 = false;
    pc.apply();
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    PVOID old = nullptr;
    // Once the PC is not WOW64, turning off file system redirection is refused.
    EXPECT_FALSE(Wow64DisableWow64FsRedirection(&old));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FUNCTION), GetLastError());
}

TEST_F(System, EnvironmentStrings) {
    char buffer[64];
    // The count includes the terminator: C:\Windows\x; is 13 characters, and the unknown %NONE%
    // stays as written for 6 more, plus 1 gives 20.
    EXPECT_EQ(20u, ExpandEnvironmentStringsA("%SystemRoot%\\x;%NONE%", buffer, sizeof buffer));
    EXPECT_STREQ("C:\\Windows\\x;%NONE%", buffer);
    // With only 5 characters of room, the same 20 comes back as the size needed.
    EXPECT_EQ(20u, ExpandEnvironmentStringsA("%SystemRoot%\\x;%NONE%", buffer, 5));
    // Unlike the expansion, the count for a found variable leaves out the terminator: C:\Windows
    // is 10.
    EXPECT_EQ(10u, GetEnvironmentVariableA("windir", buffer, sizeof buffer));
    EXPECT_EQ(0u, GetEnvironmentVariableA("NONE", buffer, sizeof buffer));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND), GetLastError());
}

// TMP comes first, then TEMP, then the profile, then the Windows folder; a backslash closes it.
TEST_F(System, TemporaryFolder) {
    char buffer[MAX_PATH];
    auto& environment = pc.config().environment;
    environment["TMP"] = "D:\\tmp";
    environment["TEMP"] = "C:\\Temp\\";
    environment["USERPROFILE"] = "C:\\Users\\Administrator";
    pc.apply();
    // D:\tmp gains its closing backslash, giving 7 characters without the terminator; with room
    // for only 7, the call returns 8, the size needed with it.
    EXPECT_EQ(7u, GetTempPathA(sizeof buffer, buffer));
    EXPECT_STREQ("D:\\tmp\\", buffer);
    EXPECT_EQ(8u, GetTempPathA(7, buffer));
    const std::pair<const char*, const char*> fallBacks[] = {{"TMP", "C:\\Temp\\"},
                                                             {"TEMP", "C:\\Users\\Administrator\\"},
                                                             {"USERPROFILE", "C:\\Windows\\"}};
    // Each pass removes one more variable, so the next in the order is used. TEMP's own trailing
    // backslash is not doubled.
    for (const auto& [gone, expected] : fallBacks) {
        environment.erase(gone);
        pc.apply();
        EXPECT_NE(0u, GetTempPathA(sizeof buffer, buffer));
        EXPECT_STREQ(expected, buffer);
    }
}

TEST_F(System, TokenRules) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges = {1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(
        LookupPrivilegeValueA(nullptr, "sebackupprivilege", &privileges.Privileges[0].Luid));
    // The token was opened with TOKEN_QUERY only, so adjusting it is denied; the lookup accepted
    // the lower-case name sebackupprivilege.
    EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(token);

    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    pc.config().privileges = {SE_RESTORE_NAME};
    pc.apply();
    // The PC grants only the restore privilege, so the call succeeds yet reports
    // ERROR_NOT_ALL_ASSIGNED, and backup stays off.
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED), GetLastError());
    EXPECT_FALSE(win32::privilege_enabled(SE_BACKUP_NAME));

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    BOOL member = FALSE;
    // A primary process token is refused with ERROR_NO_IMPERSONATION_TOKEN; nullptr checks the
    // caller, who is an administrator on this PC.
    EXPECT_FALSE(CheckTokenMembership(token, admins, &member));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN), GetLastError());
    EXPECT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_TRUE(member);
    EXPECT_EQ(nullptr, FreeSid(admins));
    CloseHandle(token);
    EXPECT_FALSE(
        LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &privileges.Privileges[0].Luid));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE), GetLastError());
}

} // namespace
