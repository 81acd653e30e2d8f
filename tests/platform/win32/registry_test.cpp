/*
 * Exercises the registry calls on a temporary PC: opening keys of the default hives, querying
 * values, and loading and unloading hive files under HKEY_USERS. It also covers the rules on
 * names, links, access and privileges. Mounts live in a table under the machine directory that
 * outlives a process and that other processes can change, and each open sees the mounted file as
 * it is at that moment, so rewrites, renames and removals show up. The RegistryNotice scenarios
 * run in fresh child processes, since the notice of changed hives depends on which thread first
 * looked a key up. Configured failures and the record of calls are checked as well.
 */
#include "registry_hive.hpp"
#include "registry_mounts.hpp"
#include "registry_record.hpp"
#include "win32_testing.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <csignal>
#include <pthread.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Turns one privilege on or off in the process token, where off is an Attributes of 0, then
// confirms the result through win32::privilege_enabled.
void enable_privilege(const char* name, bool enabled) {
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid));
    privileges.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    CloseHandle(token);
    ASSERT_EQ(win32::privilege_enabled(name), enabled);
}

// Both privileges are needed to load and to unload a hive, as MountingNeedsBothPrivileges checks
// step by step.
void enable_privileges(bool enabled) {
    enable_privilege(SE_BACKUP_NAME, enabled);
    enable_privilege(SE_RESTORE_NAME, enabled);
}

// Each test gets its own TemporaryPc and a cleared call record.
class Registry : public ::testing::Test {
protected:
    Registry() { registry_calls_clear(); }

    // The host directory of the machine's state. Its registry/mounts file holds the mount table
    // that MountsOutliveTheProcessThatMadeThem reads.
    const std::string& machine_dir() const { return pc_.machine().dir(); }
    void write_drive_file(const std::string& relative, const std::string& content) {
        pc_.write('C', relative, content);
    }
    void fail_call(const char* name, DWORD error) {
        pc_.config().failing_calls[name] = error;
        pc_.apply();
    }

    win32::TemporaryPc pc_;
};

// Returns the status, unlike key_exists, so tests can compare error codes.
LONG open_key(HKEY root, const char* subkey, HKEY& key, REGSAM access = KEY_READ) {
    return RegOpenKeyExA(root, subkey, 0, access, &key);
}

// Opens with KEY_READ and closes again on success, so a check leaves no handle open, as
// registry_open_handles confirms later.
bool key_exists(HKEY root, const char* subkey) {
    HKEY key;
    if (open_key(root, subkey, key) != ERROR_SUCCESS)
        return false;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return true;
}

// The text of a hive file that holds one key.
std::string hive_text_with(const char* key) {
    HiveKey root;
    // Each written hive holds one distinctly named key, so whether that name opens tells which
    // content of the file was read.
    root.make_path(key);
    std::ostringstream text;
    write_hive_text(text, root);
    return text.str();
}

// Whether a key below a root opens.
struct KeyCase {
    HKEY root;
    const char* subkey;
    bool exists;
};

// A null subkey is shown as (null), since streaming a null char pointer is undefined.
void expect_keys(std::initializer_list<KeyCase> cases) {
    for (const KeyCase& c : cases)
        EXPECT_EQ(key_exists(c.root, c.subkey), c.exists) << (c.subkey ? c.subkey : "(null)");
}

TEST_F(Registry, OpensKeysOfTheDefaultPc) {
    // Names match regardless of letter case, and doubled and trailing backslashes are ignored. An
    // empty or null subkey opens the root itself, and CurrentControlSet leads into ControlSet001.
    expect_keys({
        {HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\tavrel\\Parameters", true},
        {HKEY_LOCAL_MACHINE, "system\\controlset001\\SERVICES", true},
        {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\tavrel", true},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Microsoft\\Windows NT\\CurrentVersion\\", true},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\", true},
        {HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System", true},
        {HKEY_LOCAL_MACHINE, "", true},
        {HKEY_LOCAL_MACHINE, nullptr, true},
        {HKEY_CURRENT_USER, "Control Panel\\International", true},
        {HKEY_USERS, "", true},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\NoSuchKey", false},
        {HKEY_LOCAL_MACHINE, "NoSuchHive", false},
        {HKEY_USERS, "$$$icregs$$$", false},
    });
    // Every key_exists closed its key, so none stay open.
    EXPECT_EQ(registry_open_handles(), 0u);
}

TEST_F(Registry, OpensBelowAnOpenedKeyAndRecordsTheAccessMask) {
    HKEY software, version;
    ASSERT_EQ(open_key(HKEY_LOCAL_MACHINE, "SOFTWARE", software, KEY_READ | KEY_WOW64_64KEY),
              ERROR_SUCCESS);
    ASSERT_EQ(open_key(software, "Microsoft\\Windows NT\\CurrentVersion", version), ERROR_SUCCESS);
    HKEY same;
    // A null subkey opens the same key again under a new handle, which must be closed on its own.
    ASSERT_EQ(open_key(version, nullptr, same), ERROR_SUCCESS);
    EXPECT_NE(same, version);
    for (HKEY key : {software, version, same})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The record keeps the full path from the root name, even for an open relative to an opened
    // key, and keeps the access mask as passed.
    std::vector<RegistryCall> calls = registry_calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_EQ(calls[0].key, "HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(calls[0].access, KEY_READ | KEY_WOW64_64KEY);
    EXPECT_EQ(calls[1].key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    // A handle that was closed once is invalid afterwards.
    EXPECT_EQ(RegCloseKey(software), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, QueriesValues) {
    HKEY key;
    ASSERT_EQ(open_key(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\tavrel", key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Null outputs only ask whether the value exists, and the value name matches regardless of
    // letter case.
    EXPECT_EQ(RegQueryValueExA(key, "start", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Start", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    DWORD start = 0;
    EXPECT_EQ(
        RegQueryValueExA(key, "Start", nullptr, nullptr, reinterpret_cast<LPBYTE>(&start), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(start, 3u);

    char text[8];
    size = sizeof text;
    // An 8-byte buffer is too small. The call answers ERROR_MORE_DATA but still gives the type and
    // the size needed, which counts the terminating zero.
    EXPECT_EQ(
        RegQueryValueExA(key, "ImagePath", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    EXPECT_EQ(size, sizeof "\\SystemRoot\\System32\\drivers\\tavrel.sys");
    EXPECT_EQ(RegQueryValueExA(key, "NoSuchValue", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // A null name stands for the key's default value, which this key lacks. The .txt key below has
    // one, reached with an empty name.
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is refused.
    EXPECT_EQ(
        RegQueryValueExA(key, "Start", nullptr, nullptr, reinterpret_cast<LPBYTE>(&start), nullptr),
        ERROR_INVALID_PARAMETER);
    RegCloseKey(key);

    ASSERT_EQ(open_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.txt", key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, LoadsAndUnloadsAHiveUnderUsers) {
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "mount", "C:\\Users\\Default\\NTUSER.DAT"), ERROR_SUCCESS);
    HKEY key;
    // The loaded hive opens under its mount name in any letter case.
    ASSERT_EQ(open_key(HKEY_USERS, "MOUNT\\Control Panel\\Desktop", key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // A hive stays mounted while one of its keys is open.
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "mount"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "mount"), ERROR_SUCCESS);
    // After the unload the name no longer opens, and unloading it again gives
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(key_exists(HKEY_USERS, "mount"));
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "mount"), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, AKeyWhoseHiveAnotherProcessUnloadedIsDeleted) {
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "mount", "C:\\Users\\Default\\NTUSER.DAT"), ERROR_SUCCESS);
    HKEY key;
    ASSERT_EQ(open_key(HKEY_USERS, "mount\\Environment", key), ERROR_SUCCESS);
    // Removes the mount straight from the table on disk, as another process would, naming it in a
    // different letter case than the load used. The handle opened earlier then answers
    // ERROR_KEY_DELETED, yet it still closes.
    ASSERT_TRUE(update_registry_mounts(machine_dir(), [](RegistryMountTable& table) {
        return table.remove_mount("HKEY_USERS\\MOUNT");
    }));
    EXPECT_EQ(RegQueryValueExA(key, "TEMP", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// However often its keys were opened before, the next open sees every change of a mounted hive's
// file: written in place, replaced through a rename, removed, and written anew under another
// letter case.
TEST_F(Registry, EveryChangeOfAMountedHiveFileIsSeen) {
    write_drive_file("hives/a.dat", hive_text_with("First"));
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "m", "C:\\hives\\a.dat"), ERROR_SUCCESS);
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\First"));
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\First"));

    write_drive_file("hives/a.dat", hive_text_with("Second"));
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\Second"));
    EXPECT_FALSE(key_exists(HKEY_USERS, "m\\First"));

    write_drive_file("hives/b.dat", hive_text_with("Third"));
    // A rename over the mounted path is seen just as a write in place is.
    std::filesystem::rename(pc_.host('C', "hives/b.dat"), pc_.host('C', "hives/a.dat"));
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\Third"));
    EXPECT_FALSE(key_exists(HKEY_USERS, "m\\Second"));

    std::filesystem::remove(pc_.host('C', "hives/a.dat"));
    HKEY key;
    // With the file gone, the mounted hive cannot be read, and opening a key below it gives
    // ERROR_BADDB.
    EXPECT_EQ(open_key(HKEY_USERS, "m\\Third", key), ERROR_BADDB);

    // A.DAT differs from the loaded a.dat only in letter case, and the mount finds it.
    write_drive_file("hives/A.DAT", hive_text_with("Fourth"));
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\Fourth"));
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "m"), ERROR_SUCCESS);
}

// A mount or link holds a path only by whole names: a mount at "m" does not hold "mo", nor does
// the link CurrentControlSet hold CurrentControlSetX.
TEST_F(Registry, MountsAndLinksHoldOnlyWholeNames) {
    write_drive_file("hives/a.dat", hive_text_with("First"));
    write_drive_file("hives/b.dat", hive_text_with("Second"));
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "m", "C:\\hives\\a.dat"), ERROR_SUCCESS);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "mo", "C:\\hives\\b.dat"), ERROR_SUCCESS);
    // The mount name and path parts match regardless of case, with leading, doubled and trailing
    // backslashes ignored. mFirst, though, is neither a path below m nor a mount.
    expect_keys({
        {HKEY_USERS, "m\\First", true},
        {HKEY_USERS, "\\M\\\\first\\", true},
        {HKEY_USERS, "mo\\Second", true},
        {HKEY_USERS, "MO\\second", true},
        {HKEY_USERS, "m\\Second", false},
        {HKEY_USERS, "mo\\First", false},
        {HKEY_USERS, "mou", false},
        {HKEY_USERS, "mFirst", false},
        {HKEY_LOCAL_MACHINE, "SYSTEM\\currentcontrolset\\Services\\tavrel", true},
        {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSetX", false},
        {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSetX\\Services", false},
        {HKEY_LOCAL_MACHINE, "SYSTEMX\\Select", false},
    });
    HKEY key;
    ASSERT_EQ(open_key(HKEY_LOCAL_MACHINE, "system\\CurrentControlSet\\Services", key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    std::vector<RegistryCall> calls = registry_calls();
    ASSERT_FALSE(calls.empty());
    // The handle stands for the link's target, found whole in the hive.
    EXPECT_EQ(calls.back().function, "RegCloseKey");
    // SYSTEM appears as the hive names it, not as the open spelled it.
    EXPECT_EQ(calls.back().key, "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services");
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "m"), ERROR_SUCCESS);
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "mo"), ERROR_SUCCESS);
}

// A child made by fork that opens keys takes none of the parent's notice of a changed hive.
TEST_F(Registry, AForkedChildLeavesTheParentsChangesToIt) {
    write_drive_file("hives/a.dat", hive_text_with("First"));
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "m", "C:\\hives\\a.dat"), ERROR_SUCCESS);
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\First"));
    write_drive_file("hives/a.dat", hive_text_with("Second"));
    // The child checks the rewritten hive first. The parent, which saw First before the fork, must
    // then still see Second on its own.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
        _exit(key_exists(HKEY_USERS, "m\\Second") ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(key_exists(HKEY_USERS, "m\\Second"));
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "m"), ERROR_SUCCESS);
}

TEST_F(Registry, RefusesLoadsItCannotDo) {
    write_drive_file("notes.txt", "not a hive\n");
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "taken", "C:\\Users\\Default\\NTUSER.DAT"), ERROR_SUCCESS);
    struct Case {
        HKEY root;
        const char* name;
        const char* file;
        LONG error;
    };
    // C:\notes.txt is no hive, giving ERROR_BADDB, and TAKEN is the loaded taken in another case,
    // giving ERROR_ALREADY_EXISTS. A name with a backslash, an empty name, or a root other than
    // HKEY_USERS gives ERROR_INVALID_PARAMETER.
    const Case cases[] = {
        {HKEY_USERS, "other", "C:\\notes.txt", ERROR_BADDB},
        {HKEY_USERS, "other", "C:\\missing.dat", ERROR_FILE_NOT_FOUND},
        {HKEY_USERS, "TAKEN", "C:\\Windows\\System32\\config\\SOFTWARE", ERROR_ALREADY_EXISTS},
        // Hives in use: the running system's, and one mounted already.
        {HKEY_USERS, "other", "C:\\Windows\\System32\\config\\system", ERROR_SHARING_VIOLATION},
        {HKEY_USERS, "other", "C:\\Users\\Default\\NTUSER.DAT", ERROR_SHARING_VIOLATION},
        {HKEY_USERS, "a\\b", "C:\\Users\\Default\\NTUSER.DAT", ERROR_INVALID_PARAMETER},
        {HKEY_USERS, "", "C:\\Users\\Default\\NTUSER.DAT", ERROR_INVALID_PARAMETER},
        {HKEY_CURRENT_USER, "other", "C:\\Users\\Default\\NTUSER.DAT", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegLoadKeyA(c.root, c.name, c.file), c.error) << c.name << " " << c.file;
    // No failed load left a mount named other.
    EXPECT_FALSE(key_exists(HKEY_USERS, "other"));
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "taken"), ERROR_SUCCESS);
}

TEST_F(Registry, MountingNeedsBothPrivileges) {
    // The load is refused with neither privilege and again with only the backup privilege, then
    // succeeds with both. Turning backup off again refuses the unload.
    enable_privileges(false);
    EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "m", "C:\\Users\\Default\\NTUSER.DAT"),
              ERROR_PRIVILEGE_NOT_HELD);
    enable_privilege(SE_BACKUP_NAME, true);
    EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "m", "C:\\Users\\Default\\NTUSER.DAT"),
              ERROR_PRIVILEGE_NOT_HELD);
    enable_privilege(SE_RESTORE_NAME, true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "m", "C:\\Users\\Default\\NTUSER.DAT"), ERROR_SUCCESS);
    enable_privilege(SE_BACKUP_NAME, false);
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "m"), ERROR_PRIVILEGE_NOT_HELD);
    enable_privileges(true);
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "m"), ERROR_SUCCESS);
}

TEST_F(Registry, MountsOutliveTheProcessThatMadeThem) {
    enable_privileges(true);
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "left", "C:\\Users\\Default\\NTUSER.DAT"), ERROR_SUCCESS);
    // reset_process_state drops the process's open keys, yet the mount stays in the table file as
    // a tab-separated line of kind, full key and file path.
    win32::reset_process_state();
    std::ifstream table(machine_dir() + "/registry/mounts");
    std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("mount\tHKEY_USERS\\left\tC:\\Users\\Default\\NTUSER.DAT\n"),
              std::string::npos);
}

TEST_F(Registry, FailsTheCallsThePcConfigurationNames) {
    fail_call("RegOpenKeyExA", ERROR_ACCESS_DENIED);
    HKEY key;
    // The configured error comes back from the call and is also the result the record keeps.
    EXPECT_EQ(open_key(HKEY_LOCAL_MACHINE, "SOFTWARE", key), ERROR_ACCESS_DENIED);
    std::vector<RegistryCall> calls = registry_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().result, ERROR_ACCESS_DENIED);
}

TEST_F(Registry, AResetProcessHoldsNoKeysOpen) {
    HKEY key;
    ASSERT_EQ(open_key(HKEY_LOCAL_MACHINE, "SOFTWARE", key), ERROR_SUCCESS);
    // registry_open_handles counts the handles this process holds. After the reset it is 0 and the
    // old handle no longer closes.
    EXPECT_EQ(registry_open_handles(), 1u);
    win32::reset_process_state();
    EXPECT_EQ(registry_open_handles(), 0u);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// The kernel's notice of changed hive files goes to the thread that first looked a key up; that
// thread skips reading the notices while none came. These scenarios each run in a fresh process
// of the test on a PC of their own, so that the thread that runs them is the one signalled, and
// pass when they exit with 0.
void expect_in_fresh_process(bool (*scenario)(win32::TemporaryPc& pc)) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe death-test style runs the statement in a newly started copy of the test
    // program. The TemporaryPc goes out of scope before std::exit so its cleanup runs, and the
    // exit code carries the scenario's result.
    EXPECT_EXIT(
        {
            bool passed = false;
            {
                win32::TemporaryPc pc;
                passed = scenario(pc);
            }
            std::exit(passed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The SOFTWARE hive file relative to drive C. Rewriting it changes what
// HKEY_LOCAL_MACHINE\SOFTWARE holds.
const char software_hive[] = "Windows/System32/config/SOFTWARE";

// True when SIGIO has any disposition other than the default, which the scenarios take as the sign
// that notices are being handled.
bool notices_handled() {
    struct sigaction action = {};
    return sigaction(SIGIO, nullptr, &action) == 0 && action.sa_handler != SIG_DFL;
}

// Reads the process's state letter from /proc. The letter follows the last ") ", because the name
// in parentheses may itself hold spaces or parentheses. S is an interruptible sleep, such as a
// blocked read, and '?' means the text had no ") ".
char thread_state(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(") ");
    return end == std::string::npos ? '?' : text[end + 2];
}

// Blocks or unblocks SIGIO for the calling thread only.
void set_sigio_blocked(bool blocked) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGIO);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

// The first look-up opens the watch, with a notice pending; the second takes that notice back, so
// that what comes next is seen only through a notice of its own.
bool looked_up_twice(HKEY root, const char* subkey) {
    return key_exists(root, subkey) && key_exists(root, subkey);
}

// Another process changes the hive while this thread waits in a read of a pipe: the read is
// not cut short by the notice, and the next open sees the change.
bool another_process_changes_a_hive(win32::TemporaryPc& pc) {
    pc.write('C', software_hive, hive_text_with("First"));
    if (!looked_up_twice(HKEY_LOCAL_MACHINE, "SOFTWARE\\First") || !notices_handled())
        return false;
    int written[2];
    if (pipe(written) != 0)
        return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The child spins until the parent sleeps in the read below, then rewrites the hive, so
        // the notice arrives during that read.
        while (thread_state(parent) != 'S') {
        }
        pc.write('C', software_hive, hive_text_with("Second"));
        _exit(write(written[1], "w", 1) == 1 ? 0 : 1);
    }
    char byte = 0;
    // A read of 1 byte shows the signal did not cut the read short. The opens afterwards must see
    // Second and no longer First.
    const ssize_t read_size = read(written[0], &byte, 1);
    int status = -1;
    waitpid(child, &status, 0);
    return read_size == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second") &&
           !key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\First");
}

// While the signalled thread holds the notices back, another thread's own change of a hive and
// its mount of another are seen at once: by that thread, which reads, and by the signalled one.
bool another_thread_changes_hives(win32::TemporaryPc& pc) {
    pc.write('C', software_hive, hive_text_with("First"));
    pc.write('C', "hives/b.dat", hive_text_with("Third"));
    enable_privileges(true);
    if (!looked_up_twice(HKEY_LOCAL_MACHINE, "SOFTWARE\\First") || !notices_handled())
        return false;
    // With SIGIO blocked on this thread, no notice can be handled here while the other thread
    // works.
    set_sigio_blocked(true);
    bool seen_there = false;
    // The other thread rewrites SOFTWARE and mounts b.dat as n, and must see its own change at
    // once.
    std::thread other([&] {
        pc.write('C', software_hive, hive_text_with("Second"));
        seen_there = key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second") &&
                     RegLoadKeyA(HKEY_USERS, "n", "C:\\hives\\b.dat") == ERROR_SUCCESS;
    });
    other.join();
    // This thread, its notices still held back, must see the new mount and the rewritten hive. The
    // mount is unloaded last.
    const bool mount_seen = key_exists(HKEY_USERS, "n\\Third");
    set_sigio_blocked(false);
    return seen_there && mount_seen && key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second") &&
           RegUnLoadKeyA(HKEY_USERS, "n") == ERROR_SUCCESS;
}

// Does nothing and is installed only so that its address identifies the program's own handler.
void count_signal(int) {}

// A program that handles SIGIO itself, or blocks it, keeps it so; its calls read every time.
bool sigio_handled_by_the_program(win32::TemporaryPc& pc) {
    // Installed before the first look-up, so SIGIO is already handled when the registry is first
    // used.
    struct sigaction own = {};
    own.sa_handler = count_signal;
    sigemptyset(&own.sa_mask);
    sigaction(SIGIO, &own, nullptr);
    pc.write('C', software_hive, hive_text_with("First"));
    const bool first = key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\First");
    pc.write('C', software_hive, hive_text_with("Second"));
    struct sigaction after = {};
    sigaction(SIGIO, nullptr, &after);
    // The handler is still the program's after the look-ups, and the rewrite is still seen.
    return first && after.sa_handler == count_signal &&
           key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second");
}

bool sigio_blocked_by_the_program(win32::TemporaryPc& pc) {
    // SIGIO is blocked before the first look-up. No handler is installed, yet the rewrite is seen.
    set_sigio_blocked(true);
    pc.write('C', software_hive, hive_text_with("First"));
    const bool first = key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\First");
    pc.write('C', software_hive, hive_text_with("Second"));
    return first && !notices_handled() && key_exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second");
}

TEST(RegistryNotice, AChangeByAnotherProcessIsSeenAfterAWait) {
    expect_in_fresh_process(another_process_changes_a_hive);
}

TEST(RegistryNotice, ChangesByAnotherThreadAreSeenAtOnce) {
    expect_in_fresh_process(another_thread_changes_hives);
}

TEST(RegistryNotice, AProgramsOwnUseOfTheSignalIsLeftAlone) {
    expect_in_fresh_process(sigio_handled_by_the_program);
    // Each scenario gets its own fresh process and PC.
    expect_in_fresh_process(sigio_blocked_by_the_program);
}

// A program keeps no record of its registry calls; a test gets one once it clears it.
TEST(RegistryRecord, StartsOnlyWhenATestClearsIt) {
    // A fresh process of this test, as a program starts, without the record earlier tests began.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In a fresh process that never clears the record, a call leaves no record, so the exit code,
    // the record's size, is 0. Here, after a clear, the same call is recorded once with its
    // ERROR_INVALID_HANDLE result.
    EXPECT_EXIT(
        {
            size_t recorded = 0;
            {
                win32::TemporaryPc pc;
                RegCloseKey(nullptr);
                recorded = registry_calls().size();
            }
            std::exit(static_cast<int>(recorded));
        },
        ::testing::ExitedWithCode(0), "");
    win32::TemporaryPc pc;
    registry_calls_clear();
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    ASSERT_EQ(registry_calls().size(), 1u);
    EXPECT_EQ(registry_calls()[0].function, "RegCloseKey");
}

} // namespace
