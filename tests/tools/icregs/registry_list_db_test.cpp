/*
 * Tests RegistryListDb's list file: the bytes it saves, loading them back, refusing bad or cut
 * files without changing the list, and the counts that drop hive files and volumes once no key
 * uses them. The byte strings below build lists by hand from an 8-byte header, volume records,
 * hive file records and key records, each block closed by its end record. Golden files hold the
 * expected saved bytes and printed dumps.
 */
#include "icregs_test_pc.hpp"
#include "registry_list_db.h"

#include <sstream>

namespace {

using ::testing::HasSubstr;

class RegistryListFile : public IcregsTestPc {
protected:
    // The list, with what it wrote on standard error while it was built.
    std::unique_ptr<RegistryListDb> make_db() {
        ::testing::internal::CaptureStderr();
        auto db = std::make_unique<RegistryListDb>();
        // Kept so a test can check that building the list on the default PC printed nothing.
        startup_errors_ = ::testing::internal::GetCapturedStderr();
        return db;
    }
    // Loads bytes written to C:\list.rdb; returns the load's result and its standard error.
    bool load_bytes(RegistryListDb& db, const std::string& bytes, std::string& errors) {
        const std::string name = write_c("list.rdb", bytes);
        ::testing::internal::CaptureStderr();
        bool loaded = db.load(name);
        errors = ::testing::internal::GetCapturedStderr();
        return loaded;
    }
    std::string startup_errors_;
};

// The hive file's index, the body length as two little-endian bytes, the same four marker bytes
// that end KEY_END, then the body: the key name and a zero, and for a value its name and a zero.
std::string key_record(uint8_t file, const std::string& body) {
    std::string record(1, static_cast<char>(file));
    record += static_cast<char>(body.size() & 0xFF);
    record += static_cast<char>(body.size() >> 8);
    record += std::string("\xBE\xBA\xAD\xBA", 4) + body;
    return record;
}

// KEY_END is what a default RegistryKeyRecord writes; with the header and the other two end
// records it makes the 28-byte empty list (8 + 10 + 3 + 7).
const std::string KEY_END("\0\0\0\xBE\xBA\xAD\xBA", 7);
const std::string VOLUME_END("\xFA\xFA\0\0\0\0\0\0\0\0", 10);
const std::string FILE_END("\0\0\0", 3);
const std::string C_VOLUME("\x03\xFA\x68\x04\x9F\x7D\x2B\x1A\x5E\x3C", 10);
const std::string SOFTWARE_FILE = std::string("\0\x20\0", 3) + "Windows/System32/config/software";

TEST_F(RegistryListFile, SavesTheEmptyListAsHeaderAndThreeEndRecords) {
    auto db = make_db();
    EXPECT_EQ(startup_errors_, "");
    db->add_system_record("HKLM\\SOFTWARE\\velmarion", "");
    // Removing the only record also drops its hive file and volume, so the save holds just the
    // header and the three end records.
    ASSERT_TRUE(db->remove_record(0));
    ASSERT_TRUE(db->save("C:\\empty.rdb"));
    EXPECT_EQ(read_c("empty.rdb"), golden("empty.rdb"));
    EXPECT_EQ(golden("empty.rdb").size(), 28u);
}

TEST_F(RegistryListFile, WritesKeyAndValueRecordsWithTheirLengths) {
    auto db = make_db();
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ", ""));
    // The trailing backslash is dropped, so both records share one key name and one hive file.
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ\\", "InstallPath"));
    ASSERT_TRUE(db->save("C:\\list.rdb"));
    EXPECT_EQ(read_c("list.rdb"), golden("software_key_and_value.rdb"));
}

TEST_F(RegistryListFile, LoadsWhatItSavedAndSavesItUnchanged) {
    auto db = make_db();
    std::string errors;
    // Loading rebuilds key_count and file_count from the records read, and saving again reproduces
    // the file byte for byte.
    ASSERT_TRUE(load_bytes(*db, golden("software_key_and_value.rdb"), errors));
    ASSERT_EQ(db->keys().records().size(), 2u);
    EXPECT_EQ(db->keys().records()[1].value_name, "InstallPath");
    EXPECT_EQ(db->files().records()[0]->key_count, 2u);
    EXPECT_EQ(db->volumes().records()[0]->file_count, 1u);
    ASSERT_TRUE(db->save("C:\\again.rdb"));
    EXPECT_EQ(read_c("again.rdb"), golden("software_key_and_value.rdb"));
}

TEST_F(RegistryListFile, AValueWithoutItsZeroEndsAtTheRecordsEnd) {
    auto db = make_db();
    std::string errors;
    // The body "K\0abc" has no zero after the value, so the value ends at the record's length and
    // its last byte is dropped: it comes back as "ab", with length_read 5.
    const std::string bytes = "REGISTRY" + C_VOLUME + VOLUME_END + SOFTWARE_FILE + FILE_END +
                              key_record(0, std::string("K\0abc", 5)) + KEY_END;
    ASSERT_TRUE(load_bytes(*db, bytes, errors)) << errors;
    ASSERT_EQ(db->keys().records().size(), 1u);
    EXPECT_EQ(db->keys().records()[0].key_name, "K");
    EXPECT_EQ(db->keys().records()[0].value_name, "ab");
    EXPECT_EQ(db->keys().records()[0].length_read, 5u);
}

TEST_F(RegistryListFile, AKeyOfAHiveFileTheListLacksFailsTheLoad) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // File index 0 when no hive files are listed, and index 1 when only file 0 exists; either
    // fails with no keys kept and every key_count at zero.
    const Case cases[] = {
        {"no hive files",
         "REGISTRY" + VOLUME_END + FILE_END + key_record(0, std::string("K\0", 2)) + KEY_END},
        {"file 1 of one", "REGISTRY" + C_VOLUME + VOLUME_END + SOFTWARE_FILE + FILE_END +
                              key_record(1, std::string("K\0", 2)) + KEY_END},
    };
    for (const Case& c : cases) {
        auto db = make_db();
        std::string errors;
        EXPECT_FALSE(load_bytes(*db, c.bytes, errors)) << c.what;
        EXPECT_EQ(errors, "Error: wrong index value of file record.\n") << c.what;
        EXPECT_TRUE(db->keys().records().empty()) << c.what;
        for (const auto& file : db->files().records())
            EXPECT_EQ(file->key_count, 0u) << c.what;
    }
}

// A failed load leaves the list as it was before it: no volume, hive file or key of the bad file.
TEST_F(RegistryListFile, AFailedLoadKeepsTheListItHad) {
    // The first key record is valid and the second names file 5, so the load must undo the first
    // key too, leaving the golden list to be saved unchanged.
    const std::string bytes = "REGISTRY" + C_VOLUME + VOLUME_END + SOFTWARE_FILE + FILE_END +
                              key_record(0, std::string("A\0", 2)) +
                              key_record(5, std::string("C\0", 2)) + KEY_END;
    auto db = make_db();
    std::string errors;
    ASSERT_TRUE(load_bytes(*db, golden("software_key_and_value.rdb"), errors)) << errors;
    EXPECT_FALSE(load_bytes(*db, bytes, errors));
    EXPECT_EQ(errors, "Error: wrong index value of file record.\n");
    ASSERT_TRUE(db->save("C:\\again.rdb"));
    EXPECT_EQ(read_c("again.rdb"), golden("software_key_and_value.rdb"));
}

// A list that ends before its end mark is not taken for a shorter one, wherever it was cut.
TEST_F(RegistryListFile, AListCutShortFailsToLoad) {
    const std::string whole = golden("software_key_and_value.rdb");
    // Every cut from just the 8-byte header up to one byte short is tried; each must fail with the
    // same message and leave no keys or files.
    for (size_t length = 8; length < whole.size(); ++length) {
        auto db = make_db();
        std::string errors;
        EXPECT_FALSE(load_bytes(*db, whole.substr(0, length), errors)) << length;
        EXPECT_EQ(errors, "Error: unexpected end of database file.\n") << length;
        EXPECT_TRUE(db->keys().records().empty()) << length;
        EXPECT_TRUE(db->files().records().empty()) << length;
    }
}

// A list written by another program need not be sorted: records are tied to the volumes and
// hive files at the positions the file held them, not to the numbers a sort gives them.
TEST_F(RegistryListFile, TiesRecordsToThePositionsAsRead) {
    const std::string d_volume("\x02\x01\x3C\x1F\xA4\x62\0\0\0\0", 10); // FAT32, sorts first
    const std::string bytes = "REGISTRY" + C_VOLUME + d_volume + VOLUME_END +
                              std::string("\1\1\0d", 4) + // hive "d" on volume 1 as read: D:
                              std::string("\0\1\0c", 4) + // hive "c" on volume 0 as read: C:
                              FILE_END + key_record(0, std::string("on d\0", 5)) +
                              key_record(1, std::string("on c\0", 5)) + KEY_END;
    auto db = make_db();
    std::string errors;
    ASSERT_TRUE(load_bytes(*db, bytes, errors)) << errors;
    // Key 0 names hive position 0, "d", on volume position 1, the D: volume, and key 1 the
    // reverse; the check holds whatever order the records end up in.
    for (const RegistryKeyRecord& key : db->keys().records()) {
        const std::string expected = key.key_name == "on d" ? "D:\\" : "C:\\";
        EXPECT_EQ(key.file->volume->device_name, expected) << key.key_name;
        EXPECT_EQ(key.file->name, key.key_name == "on d" ? "d" : "c");
    }
}

TEST_F(RegistryListFile, RefusesFilesThatAreNoRegistryList) {
    auto db = make_db();
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion", ""));
    struct Case {
        const char* bytes;
        const char* error;
    };
    // A wrong header and a short one get different messages, and the key added before stays; a
    // missing file has its own message.
    const Case cases[] = {
        {"registry", "Wrong database header in  C:\\list.rdb.\n"},
        {"REGIS", "Can't read header from file C:\\list.rdb.\n"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_FALSE(load_bytes(*db, c.bytes, errors));
        EXPECT_EQ(errors, c.error);
        EXPECT_EQ(db->keys().records().size(), 1u);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db->load("C:\\missing.rdb"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Can't open C:\\missing.rdb to read database.\n");
}

TEST_F(RegistryListFile, NeverSavesOverAFileThatIsNoRegistryList) {
    auto db = make_db();
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion", ""));
    write_c("notes.txt", "keep me");
    ::testing::internal::CaptureStderr();
    // A file that is not a list is left unchanged, while an existing list and an empty file may be
    // saved over.
    EXPECT_FALSE(db->save("C:\\notes.txt"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("is not a registry list"));
    EXPECT_EQ(read_c("notes.txt"), "keep me");
    write_c("old.rdb", golden("empty.rdb"));
    EXPECT_TRUE(db->save("C:\\old.rdb"));
    write_c("blank.rdb", "");
    EXPECT_TRUE(db->save("C:\\blank.rdb"));
}

TEST_F(RegistryListFile, RemovesKeyThenHiveFileThenVolume) {
    auto db = make_db();
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion", ""));
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ", ""));
    ASSERT_TRUE(db->add_system_record("HKLM\\SYSTEM\\Select", "Current"));
    // Two keys are in the software hive and one in the system hive, both on C:. Removing record 0
    // leaves software referenced by record 1; removing 1 drops it, and removing 2 drops the system
    // hive and then the volume.
    ASSERT_EQ(db->files().records().size(), 2u);
    EXPECT_EQ(db->files().records()[0]->key_count, 2u);
    EXPECT_EQ(db->volumes().records()[0]->file_count, 2u);

    ASSERT_TRUE(db->remove_record(0));
    EXPECT_EQ(db->files().records().size(), 2u); // still referenced by record 1
    ASSERT_TRUE(db->remove_record(1));
    EXPECT_EQ(db->files().records().size(), 1u);
    EXPECT_EQ(db->volumes().size(), 1u);
    EXPECT_EQ(db->keys().records()[0].number, 2u); // numbers hold until the next sort
    ASSERT_TRUE(db->remove_record(2));
    EXPECT_TRUE(db->files().records().empty());
    EXPECT_EQ(db->volumes().size(), 0u);

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Number 2 is gone, so removal fails with its message on standard error only.
    EXPECT_FALSE(db->remove_record(2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: record with index 2 wasn't found.\n");
}

TEST_F(RegistryListFile, NumbersHoldUntilTheNextSort) {
    auto db = make_db();
    // Duplicate adds are all kept. Removing number 3 leaves a gap until sort renumbers the five
    // remaining records 0 to 4.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion", ""));
    ASSERT_TRUE(db->remove_record(3));
    std::vector<uint32_t> numbers;
    for (const auto& record : db->keys().records())
        numbers.push_back(record.number);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(db->files().records()[0]->key_count, 5u);
    db->sort();
    numbers.clear();
    for (const auto& record : db->keys().records())
        numbers.push_back(record.number);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST_F(RegistryListFile, PrintsTheThreeBlockDump) {
    auto db = make_db();
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ", ""));
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ", "InstallPath"));
    std::ostringstream out;
    db->sort();
    // The dump has volume, hive file and record blocks, each with its own header line and
    // separated by blank lines.
    print_registry_db_csv(out, *db);
    EXPECT_EQ(out.str(), "VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                         "0;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;1\n"
                         "\n"
                         "FileNo;VolNo;Filename\n"
                         "0;0;Windows\\System32\\config\\software\n"
                         "\n"
                         "RecNo;FileNo;Registry key name;Registry value name\n"
                         "0;0;velmarion\\ZURUZ;\n"
                         "1;0;velmarion\\ZURUZ;InstallPath\n");
}

TEST_F(RegistryListFile, PrintsTheTextTables) {
    auto db = make_db();
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ", ""));
    ASSERT_TRUE(db->add_system_record("HKLM\\SOFTWARE\\velmarion\\ZURUZ", "InstallPath"));
    std::ostringstream out;
    // The stream is set to hex first: the tables must still match the golden text, and the
    // stream's number base must be left as hex.
    out << std::hex;
    db->sort();
    print_registry_db_text(out, *db);
    EXPECT_EQ(out.str(), golden("software_key_and_value.txt"));
    EXPECT_EQ(out.flags() & std::ios::basefield, std::ios::hex);
}

} // namespace
