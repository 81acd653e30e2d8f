/*
 * Gives each registry test its own default machine in a new temporary folder, published through
 * TAVREL_MACHINE, and removes the folder afterwards. Helpers write files onto the machine's drives
 * through host_path and switch the backup and restore privileges of the process token.
 */
#include "registry_test_pc.hpp"

#include "host_path.h"
#include "machine.hpp"
#include "registry_record.hpp"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

void RegistryTestPc::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "registry-pc-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the folder it made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("TAVREL_MACHINE", dir_.c_str(), 1);
    machine::Machine::create_default(dir_);
    // Cleared last, so the record of registry calls starts empty for the test body.
    registry_calls_clear();
}

void RegistryTestPc::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void RegistryTestPc::write_drive_file(const std::string& windows_path, const std::string& content) {
    std::ofstream(host_path(windows_path), std::ios::binary) << content;
}

void RegistryTestPc::enable_privilege(const char* name, bool enabled) {
    HANDLE token;
    ASSERT_TRUE(
        OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid));
    privileges.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    CloseHandle(token);
}

void RegistryTestPc::enable_privileges(bool enabled) {
    enable_privilege(SE_BACKUP_NAME, enabled);
    enable_privilege(SE_RESTORE_NAME, enabled);
}
