/*
 * Exercises RegistryListDb's two ways of adding records on a default test PC: system keys under
 * HKLM and HKCU, mapped to the hive files the PC has, and keys checked inside a named hive file.
 * Each add helper captures standard error so a test can compare the exact messages, and write_hive
 * builds hive files for the length and file-count limits. Several tests change the PC's
 * configuration and call SetUp again, because hive paths, privileges and any stale mount are
 * handled when the list is built.
 */
#include "icregs_test_pc.hpp"
#include "registry_hive.hpp"
#include "registry_list_db.h"
#include "registry_record.hpp"

#include <windows.h>

namespace {

class RegistryAdd : public IcregsTestPc {
protected:
    // Any messages printed while the list is built are captured and dropped, so tests that call
    // SetUp again compare only their own output.
    void SetUp() override {
        ::testing::internal::CaptureStderr();
        db_ = std::make_unique<RegistryListDb>();
        ::testing::internal::GetCapturedStderr();
    }
    // Adds and returns what the add wrote on standard error.
    std::string add_system(const std::string& key, const std::string& value, bool expected) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(db_->add_system_record(key, value), expected) << key << " " << value;
        return ::testing::internal::GetCapturedStderr();
    }
    std::string add_hive(const std::string& hive, const std::string& key, const std::string& value,
                         bool expected) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(db_->add_hive_record(hive, key, value), expected) << key << " " << value;
        return ::testing::internal::GetCapturedStderr();
    }
    // Writes a hive file on drive C: with the given key and value names in its root.
    std::string write_hive(const std::string& relative, const std::string& key,
                           const std::vector<std::string>& values) {
        HiveKey root;
        // make_path yields the key at the end of the backslash-separated path, and each name gets
        // a DWORD value there.
        HiveKey& made = root.make_path(key);
        for (const std::string& value : values)
            made.set_value(value, HIVE_TYPE_DWORD, hive_dword(1));
        // write_c with empty content only creates the file and gives its Windows name;
        // write_hive_file then writes the hive through the host path.
        std::string windows = write_c(relative, "");
        EXPECT_TRUE(write_hive_file(pc().host('C', relative), root));
        return windows;
    }
    const RegistryKeyRecord& last_key() const { return db_->keys().records().back(); }

    std::unique_ptr<RegistryListDb> db_;
};

TEST_F(RegistryAdd, FindsTheSystemsHiveFiles) {
    EXPECT_EQ(db_->system_hive(), "C:\\Windows\\System32\\config\\system");
    EXPECT_EQ(db_->software_hive(), "C:\\Windows\\System32\\config\\software");
    EXPECT_EQ(db_->user_hive(), "C:\\Users\\Administrator\\ntuser.dat");
}

TEST_F(RegistryAdd, MapsSystemKeysToTheirHiveFiles) {
    struct Case {
        const char* key;
        const char* value;
        const char* hive_file;
        const char* stored_key;
    };
    const Case cases[] = {
        {"hklm\\software\\velmarion", "", "Windows\\System32\\config\\software", "velmarion"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\velmarion\\ZURUZ\\\\", "InstallPath",
         "Windows\\System32\\config\\software", "velmarion\\ZURUZ"},
        {"HKLM\\SOFTWARE", "", "Windows\\System32\\config\\software", ""},
        {"HKLM\\SOFTWARE\\\\", "", "Windows\\System32\\config\\software", ""},
        {"HKLM\\SYSTEM\\ControlSet001\\Services\\tavrel", "Start",
         "Windows\\System32\\config\\system", "ControlSet001\\Services\\tavrel"},
        {"HKCU\\Control Panel\\International", "Locale", "Users\\Administrator\\ntuser.dat",
         "Control Panel\\International"},
    };
    // Root names match case-insensitively and in long form, trailing backslashes are dropped, and
    // the stored key loses its root and hive prefix, so HKLM\SOFTWARE alone stores an empty key.
    // Hive names are kept without the drive. Six adds touch three hive files, so the software file
    // is listed once.
    for (const Case& c : cases) {
        EXPECT_EQ(add_system(c.key, c.value, true), "");
        EXPECT_EQ(last_key().file->name, c.hive_file) << c.key;
        EXPECT_EQ(last_key().key_name, c.stored_key) << c.key;
        EXPECT_EQ(last_key().value_name, c.value) << c.key;
    }
    EXPECT_EQ(db_->files().records().size(), 3u);
}

TEST_F(RegistryAdd, RefusesKeysItCannotList) {
    struct Case {
        const char* key;
        const char* value;
        const char* error;
    };
    // Prefix errors show the name upper-cased while key errors keep its case; each message ends
    // the key with a backslash and puts any value name after it.
    const Case cases[] = {
        {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\tavrel", "",
         "Error: wrong registry key name specified "
         "(HKLM\\SYSTEM\\CurrentControlSet\\Services\\tavrel\\).\n"},
        {"HKLM\\HARDWARE\\DESCRIPTION\\System", "",
         "Error: wrong registry key name prefix specified "
         "(HKLM\\HARDWARE\\DESCRIPTION\\SYSTEM\\).\n"},
        {"HKLM\\SOFTWARE\\NoSuchKey", "",
         "Error: wrong registry key name specified "
         "(HKLM\\SOFTWARE\\NoSuchKey\\).\n"},
        {"HKLM\\SOFTWARE\\velmarion\\ZURUZ", "NoSuchValue",
         "Error: wrong registry key name specified "
         "(HKLM\\SOFTWARE\\velmarion\\ZURUZ\\NoSuchValue).\n"},
        {"HKU\\S-1-5-21-1000", "",
         "Error: wrong registry key name specified (HKU\\S-1-5-21-1000\\).\n"},
        {"HKLM", "", "Error: wrong registry key name prefix specified (HKLM\\).\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(add_system(c.key, c.value, false), c.error);
    // Refused adds leave no key and no volume behind; the last add shows the list still accepts a
    // key afterwards.
    EXPECT_TRUE(db_->keys().records().empty());
    EXPECT_EQ(db_->volumes().size(), 0u);
    add_system("HKLM\\SYSTEM\\ControlSet001\\Services\\tavrel", "", true);
}

TEST_F(RegistryAdd, RefusesUserKeysWithoutAUserHive) {
    // The profile moves to a folder without a user hive, and SetUp rebuilds the list, which then
    // finds no user hive, so HKCU keys are refused as a wrong prefix.
    pc().config().profile_dir = "C:\\Users\\Other";
    pc().write('C', "Users/Other/desktop.ini", "");
    pc().apply();
    SetUp();
    EXPECT_EQ(db_->user_hive(), "");
    EXPECT_EQ(add_system("HKCU\\Environment", "", false),
              "Error: wrong registry key name prefix specified (HKCU\\ENVIRONMENT\\).\n");
}

TEST_F(RegistryAdd, TakesTheMandatoryProfileWhenThereIsNoOther) {
    const std::string profile = pc().host('C', "Users/Administrator/");
    // With only ntuser.man left in the profile, the rebuilt list takes it as the user hive.
    std::rename((profile + "ntuser.dat").c_str(), (profile + "ntuser.man").c_str());
    SetUp();
    EXPECT_EQ(db_->user_hive(), "C:\\Users\\Administrator\\ntuser.man");
}

TEST_F(RegistryAdd, ChecksHiveKeysUnderTheMountPointAndUnmountsEveryTime) {
    const std::string hive = "C:\\Users\\Default\\NTUSER.DAT";
    // Each add_hive mounts the hive at HKEY_USERS\$$$icregs$$$ and unloads it whether or not the
    // key is found, so four adds log four load and unload pairs. A trailing backslash is accepted,
    // an empty key names the hive root, and only the two successful adds count toward key_count.
    registry_calls_clear();
    EXPECT_EQ(add_hive(hive, "Control Panel\\Desktop\\", "Wallpaper", true), "");
    EXPECT_EQ(add_hive(hive, "Control Panel\\Desktop", "Missing", false),
              "Error: wrong registry key specified (C:\\Users\\Default\\NTUSER.DAT, "
              "Control Panel\\Desktop\\Missing).\n");
    EXPECT_EQ(add_hive(hive, "", "", true), "");
    EXPECT_EQ(add_hive(hive, "Control Panel\\\x88", "", false), // no such letter in CP866
              "Error: wrong registry key specified (C:\\Users\\Default\\NTUSER.DAT, "
              "Control Panel\\?\\).\n");
    std::vector<std::string> mounts;
    for (const RegistryCall& call : registry_calls())
        if (call.function == "RegLoadKeyA" || call.function == "RegUnLoadKeyA") {
            mounts.push_back(call.function + " " + call.key);
            EXPECT_EQ(call.result, ERROR_SUCCESS);
        }
    const std::string load = "RegLoadKeyA HKEY_USERS\\$$$icregs$$$";
    const std::string unload = "RegUnLoadKeyA HKEY_USERS\\$$$icregs$$$";
    EXPECT_EQ(mounts,
              (std::vector<std::string>{load, unload, load, unload, load, unload, load, unload}));
    EXPECT_EQ(last_key().file->name, "Users\\Default\\NTUSER.DAT");
    EXPECT_EQ(last_key().key_name, "");
    EXPECT_EQ(db_->files().records()[0]->key_count, 2u);
}

TEST_F(RegistryAdd, AHiveThatCannotBeMountedGivesTwoMessages) {
    // The first message reports the failed mount and the second the key that could not be checked;
    // neither call leaves a record.
    write_c("notes.txt", "not a hive");
    EXPECT_EQ(add_hive("C:\\notes.txt", "Key", "", false),
              "Error: Can't access registry file C:\\notes.txt.\n"
              "Error: wrong registry key specified (C:\\notes.txt, Key\\).\n");
    // The running user's hive is in use.
    EXPECT_EQ(add_hive("C:\\Users\\Administrator\\ntuser.dat", "Environment", "", false),
              "Error: Can't access registry file C:\\Users\\Administrator\\ntuser.dat.\n"
              "Error: wrong registry key specified (C:\\Users\\Administrator\\ntuser.dat, "
              "Environment\\).\n");
    EXPECT_TRUE(db_->keys().records().empty());
}

TEST_F(RegistryAdd, KeyAndValueNamesTakeAt1024Bytes) {
    // Nine parts of 99 letters with their backslashes plus a last part of 100 make exactly 1000
    // characters. With that key a 22-letter value is accepted and a 23-letter one goes over the
    // 1024 limit, so the boundary lies between them.
    std::string key;
    for (int part = 0; part < 9; ++part)
        key += std::string(99, 'k') + "\\";
    key += std::string(100, 'k');
    ASSERT_EQ(key.size(), 1000u);
    const std::string hive =
        write_hive("long.hiv", key, {std::string(22, 'v'), std::string(23, 'v')});
    EXPECT_EQ(add_hive(hive, key, std::string(22, 'v'), true), "");
    EXPECT_EQ(add_hive(hive, key, std::string(23, 'v'), false),
              "Error: too long absolute registry path (limit = 1024).\n");
    EXPECT_EQ(db_->keys().records().size(), 1u);
}

TEST_F(RegistryAdd, HiveFileTableHolds256Files) {
    // write_hive("h/N") returns C:\h\N, so each step adds a distinct file. The 257th new file is
    // refused, but another key in a file already listed is accepted, and all 256 files sit on one
    // volume.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(add_hive(write_hive("h/" + std::to_string(i), "K", {}), "K", "", true), "");
    const std::string extra = write_hive("h/extra", "K", {});
    EXPECT_EQ(add_hive(extra, "K", "", false), "Error: too many files in database.\n");
    EXPECT_EQ(add_hive("C:\\h\\17", "K", "", true), "");
    EXPECT_EQ(db_->files().records().size(), 256u);
    EXPECT_EQ(db_->volumes().records()[0]->file_count, 256u);
}

TEST_F(RegistryAdd, AStaleMountIsUnloadedAtStart) {
    // Leaves a mount at the name the list uses; the list built in SetUp must unload it, so opening
    // the key afterwards finds nothing.
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "$$$icregs$$$", "C:\\Users\\Default\\NTUSER.DAT"),
              ERROR_SUCCESS);
    SetUp();
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "$$$icregs$$$", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A privilege that cannot be looked up is told and not adjusted with an unset value.
TEST_F(RegistryAdd, AFailedPrivilegeLookupAdjustsNothing) {
    // With the lookup failing, the message appears once for each of the two privileges and neither
    // is enabled.
    pc().config().failing_calls["LookupPrivilegeValueA"] = ERROR_NO_SUCH_PRIVILEGE;
    pc().apply();
    ::testing::internal::CaptureStderr();
    RegistryListDb db;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: can't set up process privileges.\nError: can't set up process privileges.\n");
    EXPECT_FALSE(win32::privilege_enabled(SE_BACKUP_NAME));
    EXPECT_FALSE(win32::privilege_enabled(SE_RESTORE_NAME));
}

TEST_F(RegistryAdd, PrivilegesTheAccountLacksAreTold) {
    // Only the backup privilege is missing, so there is one message and restore stays enabled;
    // mounting a hive then fails.
    pc().config().privileges.erase(SE_BACKUP_NAME);
    pc().apply();
    ::testing::internal::CaptureStderr();
    RegistryListDb db;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: can't set up process privileges.\n");
    EXPECT_TRUE(win32::privilege_enabled(SE_RESTORE_NAME));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.add_hive_record("C:\\Users\\Default\\NTUSER.DAT", "", ""));
    EXPECT_THAT(
        ::testing::internal::GetCapturedStderr(),
        ::testing::HasSubstr("Error: Can't access registry file C:\\Users\\Default\\NTUSER.DAT."));
}

TEST_F(RegistryAdd, AStaleMountThatStaysIsReported) {
    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "$$$icregs$$$", "C:\\Users\\Default\\NTUSER.DAT"),
              ERROR_SUCCESS);
    // The stale mount exists and unloading it is made to fail, so the new list reports the subkey
    // it could not remove.
    pc().config().failing_calls["RegUnLoadKeyA"] = ERROR_ACCESS_DENIED;
    pc().apply();
    ::testing::internal::CaptureStderr();
    RegistryListDb db;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: can't remove previously loaded HKEY_USERS hive subkey ($$$icregs$$$)\n");
}

} // namespace
