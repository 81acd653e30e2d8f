/*
 * Tests FileListDb, the file list the tool loads, edits and saves: a header, a volume block and
 * file records. Results are checked byte for byte against golden files and through the list's CSV
 * and text prints. Lists are written to the shared simulated PC under C:\\lists, each under a new
 * name. The failure tests check the stderr message and that a failed load, add or save leaves the
 * list in memory and the file on disk as they were.
 */
#include "file_list_db.h"
#include "golden.hpp"
#include "shared_test_pc.hpp"

#include "host_path.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>

namespace {

class FileListDbTest : public ::testing::Test {
protected:
    void SetUp() override { shared_test_pc(); }

    static const TestPc& pc() { return shared_test_pc(); }

    // Loads bytes put on the PC under a fresh name.
    static bool load_bytes(FileListDb& db, const std::string& bytes) {
        // The counter gives each call a new file name, so no call reads a file another one left.
        // Load errors include that numbered name.
        static int count = 0;
        const std::string name = "C:\\lists\\load" + std::to_string(++count) + ".fdb";
        pc().write_file(name, bytes);
        return db.load(name);
    }

    static std::string saved_bytes(FileListDb& db) {
        // Writing the placeholder creates C:\\lists; save fails when the target folder is missing,
        // as the save test below shows.
        pc().write_file("C:\\lists\\placeholder", "");
        static int count = 0;
        const std::string name = "C:\\lists\\saved" + std::to_string(++count) + ".fdb";
        EXPECT_TRUE(db.save(name));
        return pc().read_file(name);
    }

    static std::string csv(const FileListDb& db) {
        std::ostringstream out;
        print_db_csv(out, db);
        return out.str();
    }

    static std::string text(const FileListDb& db) {
        std::ostringstream out;
        print_db_text(out, db);
        return out.str();
    }

    template <typename Action> static std::string stderr_of(Action action) {
        ::testing::internal::CaptureStderr();
        action();
        return ::testing::internal::GetCapturedStderr();
    }
};

} // namespace

TEST_F(FileListDbTest, EmptyListIsTheHeaderAndTwoEndMarks) {
    FileListDb db;
    const std::string bytes = saved_bytes(db);
    EXPECT_EQ(bytes.size(), 25u);
    EXPECT_EQ(bytes, golden("empty.fdb"));
    // Loading the saved empty list back gives no volumes and no files.
    EXPECT_TRUE(load_bytes(db, bytes));
    EXPECT_EQ(db.volumes().size(), 0u);
    EXPECT_TRUE(db.files().records().empty());
}

TEST_F(FileListDbTest, OneFileOnTheNtfsSystemDrive) {
    FileListDb db;
    ASSERT_TRUE(db.add_file("C:\\Windows\\notepad.exe"));
    // Adding a file puts C:'s volume and one file record into the list.
    EXPECT_EQ(saved_bytes(db), golden("one_ntfs_file.fdb"));
}

TEST_F(FileListDbTest, LoadAndSaveRoundTrip) {
    for (const char* name : {"empty.fdb", "one_ntfs_file.fdb"}) {
        FileListDb db;
        ASSERT_TRUE(load_bytes(db, golden(name))) << name;
        // Saving a loaded list must reproduce its bytes exactly.
        EXPECT_EQ(saved_bytes(db), golden(name)) << name;
    }
}

TEST_F(FileListDbTest, UnsortedVolumeBlockKeepsEveryFileOnItsVolume) {
    FileListDb db;
    // The golden list's volume block is out of order, so file records must be matched to volumes
    // by the positions read, not by the sorted numbers.
    ASSERT_TRUE(load_bytes(db, golden("mixed.fdb")));
    EXPECT_EQ(csv(db), golden("mixed.csv"));
    EXPECT_EQ(text(db), golden("mixed.txt"));
}

TEST_F(FileListDbTest, FailedLoadsKeepTheListAndSayWhy) {
    const std::string one = golden("one_ntfs_file.fdb");
    // Replaces the first eight bytes with another eight-byte text.
    const std::string lower = "filetsil" + one.substr(8);
    // Overwriting byte 28 with 1 makes the loader report a wrong volume index.
    const std::string bad_volume = one.substr(0, 28) + '\x01' + one.substr(29);
    struct Case {
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {lower, "Wrong database header in C:\\lists\\load"},
        {"FILET", "Can't read header from file C:\\lists\\load"},
        {one.substr(0, 40), "Error: unexpected end of database file.\n"},
        {one.substr(0, one.size() - 1), "Error: unexpected end of database file.\n"},
        {bad_volume, "Error: wrong index value of volume record.\n"},
    };
    for (const Case& c : cases) {
        FileListDb db;
        // Each case starts from a loaded list, so an unchanged CSV afterwards shows that the
        // failed load kept what was there.
        ASSERT_TRUE(load_bytes(db, golden("mixed.fdb")));
        const std::string before = csv(db);
        std::string error = stderr_of([&] { EXPECT_FALSE(load_bytes(db, c.bytes)); });
        // Header messages go on with the numbered file name, so only the prefix is compared.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message);
        EXPECT_EQ(csv(db), before);
    }
    FileListDb db;
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(db.load("C:\\lists\\none.fdb")); }),
              "Can't open C:\\lists\\none.fdb to read database.\n");
}

TEST_F(FileListDbTest, RemovalKeepsNumbersUntilTheNextSort) {
    FileListDb db;
    ASSERT_TRUE(db.add_file("C:\\Windows\\notepad.exe"));
    pc().write_file("D:\\a.txt", "a");
    ASSERT_TRUE(db.add_file("D:\\a.txt"));
    // Files 0 and 2 are on C: and file 1 is on D:; D:, type 2, sorts before C:, type 3.
    ASSERT_TRUE(db.add_file("C:\\Windows\\notepad.exe"));
    EXPECT_EQ(db.volumes().size(), 2u);
    EXPECT_TRUE(db.remove_file(1)); // the only file of D:, volume number 0
    // Removing D:'s last file drops its volume, and C: moves down to number 0.
    EXPECT_EQ(db.volumes().size(), 1u);
    EXPECT_EQ(db.volumes().at(0).device_name, "C:\\");
    EXPECT_EQ(csv(db).substr(csv(db).find("FileNo")),
              "FileNo;VolNo;Filename\n0;0;Windows\\notepad.exe\n2;0;Windows\\notepad.exe\n");
    db.sort_files();
    EXPECT_EQ(csv(db).substr(csv(db).find("FileNo")),
              "FileNo;VolNo;Filename\n0;0;Windows\\notepad.exe\n1;0;Windows\\notepad.exe\n");
    FileListDb other;
    ASSERT_TRUE(other.add_file("C:\\Windows\\notepad.exe"));
    ASSERT_TRUE(other.add_file("C:\\Windows\\notepad.exe"));
    ASSERT_TRUE(other.add_file("C:\\Windows\\notepad.exe"));
    EXPECT_TRUE(other.remove_file(1));
    EXPECT_TRUE(other.remove_file(2)); // the number of the last print, not its place
    // Number 1 is already gone, so it can't be found again.
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(other.remove_file(1)); }),
              "Error: file record with specified index (1) wasn't found.\n");
    // Two of the three files were removed, which leaves C:'s count at 1.
    EXPECT_EQ(other.volumes().at(0).file_count, 1u);
}

TEST_F(FileListDbTest, OutOfRangeNumbersAreNotFound) {
    FileListDb db;
    ASSERT_TRUE(db.add_file("C:\\Windows\\notepad.exe"));
    // Cut to 32 bits, 4294967296 would wrap to 0 and hit file 0. The number is compared whole, so
    // negative and oversized numbers are simply not found.
    for (long long number : {-1LL, 4294967296LL, 9223372036854775807LL}) {
        const std::string error = stderr_of([&] { EXPECT_FALSE(db.remove_file(number)); });
        EXPECT_EQ(error, "Error: file record with specified index (" + std::to_string(number) +
                             ") wasn't found.\n");
    }
    // None of the misses removed the one file.
    EXPECT_EQ(db.files().records().size(), 1u);
}

TEST_F(FileListDbTest, AddsThatFailSayWhy) {
    pc().write_file("C:\\deep\\" + std::string(250, 'n'), "x");
    pc().write_file("C:\\lists\\\x88.txt", "euro"); // the euro sign of 1251: no CP866 form
    struct Case {
        std::string name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"C:\\Windows", "Error: file C:\\Windows has unsupported type.\n"},
        {"C:\\Windows\\none.exe", "Error: can't resolve file path.\n"},
        {"C:\\deep\\" + std::string(250, 'n'), "Error: can't resolve file path.\n"},
        {"", "Error: wrong file name specified ().\n"},
        {"C:\\lists\\\x88.txt",
         "Error: failed to convert filename (C:\\lists\\?.txt) charset to CP866.\n"},
    };
    for (const Case& c : cases) {
        FileListDb db;
        EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(db.add_file(c.name)); }), c.message) << c.name;
        // No failed add leaves a volume behind.
        EXPECT_EQ(db.volumes().size(), 0u);
    }
}

TEST_F(FileListDbTest, SaveReplacesTheFileOnlyWhenWrittenWhole) {
    FileListDb db;
    ASSERT_TRUE(db.add_file("C:\\Windows\\notepad.exe"));
    // A missing folder fails at opening, before anything is written.
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(db.save("C:\\no\\such\\dir\\list.fdb")); }),
              "Error: Can't open C:\\no\\such\\dir\\list.fdb to write database.\n");

    // A folder in the way: the temporary file is written, the replacement fails.
    pc().write_file("C:\\busy\\keep.txt", "keep");
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(db.save("C:\\busy")); }),
              "Error: Can't write database to file C:\\busy.\n");
    EXPECT_EQ(pc().read_file("C:\\busy\\keep.txt"), "keep");
    // No temporary file named after the target with a dot is left in C:.
    for (const auto& entry : std::filesystem::directory_iterator(host_path("C:\\")))
        EXPECT_NE(entry.path().filename().string().substr(0, 5), "busy.") << entry.path();

    // A file that is no file list is never saved over.
    pc().write_file("C:\\lists\\notes.txt", "keep me");
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(db.save("C:\\lists\\notes.txt")); }),
              "Error: C:\\lists\\notes.txt is not a file list, it is left as it is.\n");
    EXPECT_EQ(pc().read_file("C:\\lists\\notes.txt"), "keep me");
    pc().write_file("C:\\lists\\blank.fdb", "");
    // An empty file is accepted as a target and saved over.
    EXPECT_TRUE(db.save("C:\\lists\\blank.fdb"));
}

TEST_F(FileListDbTest, FailedWriteLeavesTheOldListInPlace) {
    pc().write_file("C:\\lists\\old.fdb", golden("mixed.fdb"));
    FileListDb db;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(db.add_file("C:\\Windows\\notepad.exe"));
    // A file-size limit below the list's size (about 300 bytes) makes the write itself fail; the
    // captured message stays below it.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that going past the limit makes the write fail rather than end the
    // test process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &tight);
    ::testing::internal::CaptureStderr();
    const bool saved_list = db.save("C:\\lists\\old.fdb");
    const std::string error = ::testing::internal::GetCapturedStderr();
    // The limit and the signal handler are restored before any expectation, so gtest's output and
    // later tests write without the cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_list);
    EXPECT_EQ(error, "Error: Can't write database to file C:\\lists\\old.fdb.\n");
    // The old list is still byte for byte the golden one.
    EXPECT_EQ(pc().read_file("C:\\lists\\old.fdb"), golden("mixed.fdb"));
}
