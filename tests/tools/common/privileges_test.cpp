/*
 * Tests is_user_admin and enable_backup_restore_privileges, each on a fresh simulated PC. Before
 * apply, a test's config can drop the administrator account, remove a privilege or make a named
 * call fail with ERROR_ACCESS_DENIED. Restore is set up before backup, so a missing backup
 * privilege leaves restore enabled. Each earlier failure stops the function with its own message
 * before backup is enabled.
 */
#include "privileges.h"

#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

class Privileges : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
};

TEST_F(Privileges, AdministratorIsMember) {
    EXPECT_TRUE(is_user_admin());
}

TEST_F(Privileges, OtherAccountIsNotMemberThoughEveryCallSucceeds) {
    pc.config().administrator = false;
    pc.apply();
    EXPECT_FALSE(is_user_admin());
}

TEST_F(Privileges, FailingCallMeansNotAdministrator) {
    // Either failing call makes the check answer false rather than report an error.
    for (const char* call : {"AllocateAndInitializeSid", "CheckTokenMembership"}) {
        pc.config().failing_calls = {{call, ERROR_ACCESS_DENIED}};
        pc.apply();
        EXPECT_FALSE(is_user_admin()) << call;
    }
}

TEST_F(Privileges, BothPrivilegesEnabled) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(enable_backup_restore_privileges());
    // Success prints nothing to stderr.
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(win32::privilege_enabled(SE_RESTORE_NAME));
    EXPECT_TRUE(win32::privilege_enabled(SE_BACKUP_NAME));
}

TEST_F(Privileges, MissingBackupPrivilegeKeepsRestoreEnabled) {
    pc.config().privileges.erase(SE_BACKUP_NAME);
    pc.apply();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(enable_backup_restore_privileges());
    EXPECT_EQ("Error: can't set up SE_BACKUP_NAME process privileges.\n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(win32::privilege_enabled(SE_RESTORE_NAME));
    EXPECT_FALSE(win32::privilege_enabled(SE_BACKUP_NAME));
}

struct FailureCase {
    const char* call;
    const char* message;
};

// Listed in call order. The messages after OpenProcessToken name SE_RESTORE_NAME because restore
// is handled first.
const FailureCase failures[] = {
    {"OpenProcessToken", "Error: can't open process security token.\n"},
    {"LookupPrivilegeValueA", "Error: lookup of SE_RESTORE_NAME privilege value failed.\n"},
    {"AdjustTokenPrivileges", "Error: can't set up SE_RESTORE_NAME process privileges.\n"},
};

TEST_F(Privileges, FirstFailureEndsWithItsMessage) {
    for (const FailureCase& f : failures) {
        pc.config().failing_calls = {{f.call, ERROR_ACCESS_DENIED}};
        pc.apply();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(enable_backup_restore_privileges()) << f.call;
        EXPECT_EQ(f.message, ::testing::internal::GetCapturedStderr());
        EXPECT_FALSE(win32::privilege_enabled(SE_BACKUP_NAME));
    }
}

} // namespace
