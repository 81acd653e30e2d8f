/*
 * Tests BackupRead and BackupSeek on files of a temporary simulated PC, walking each stream header
 * of a backup read. The fixture's headers helper reads the fixed 20-byte header, then the UTF-16
 * name, then skips the data with BackupSeek, and collects the results until a read comes back
 * short. Each walk ends with an aborting BackupRead that frees the context. The tests check which
 * streams appear for a file, a folder and a file on drive D, what happens to a seek past a
 * stream's end, and how a host symlink appears.
 */
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct StreamHeader {
    DWORD id;
    uint64_t size;
    std::u16string name;
};

class Backup : public ::testing::Test {
protected:
    // FILE_FLAG_BACKUP_SEMANTICS lets this also open folders, which the folder test needs.
    HANDLE open(const char* name) {
        return CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_POSIX_SEMANTICS, nullptr);
    }
    // The stream headers of a backup read, each stream's data skipped with BackupSeek.
    std::vector<StreamHeader> headers(const char* name, BOOL security) {
        HANDLE file = open(name);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        std::vector<StreamHeader> found;
        LPVOID context = nullptr;
        for (;;) {
            BYTE fixed[20];
            DWORD read = 0;
            // After the last stream BackupRead succeeds with 0 bytes, so a short count rather than
            // a failure usually ends the loop.
            if (!BackupRead(file, fixed, 20, &read, FALSE, security, &context) || read != 20)
                break;
            StreamHeader header{};
            // Fixed layout: id at offset 0, stream attributes at 4 (unused here), size at 8, and
            // the name's byte count at 16.
            std::memcpy(&header.id, fixed, 4);
            std::memcpy(&header.size, fixed + 8, 8);
            DWORD name_size = 0;
            std::memcpy(&name_size, fixed + 16, 4);
            std::vector<BYTE> name(name_size);
            if (name_size &&
                (!BackupRead(file, name.data(), name_size, &read, FALSE, security, &context) ||
                 read != name_size))
                break;
            // The name is UTF-16 little-endian, so each pair of bytes forms one char16_t; an odd
            // trailing byte is dropped.
            for (size_t i = 0; i + 1 < name.size(); i += 2)
                header.name += static_cast<char16_t>(name[i] | (name[i + 1] << 8));
            if (header.size) {
                DWORD low = 0, high = 0;
                // Skipping the data places the next BackupRead on the following header, and low
                // reports how many bytes were skipped.
                EXPECT_TRUE(BackupSeek(file, DWORD(header.size), 0, &low, &high, &context));
                EXPECT_EQ(header.size, low);
            }
            found.push_back(header);
        }
        DWORD read = 0;
        // An abort call releases the context that BackupRead kept between calls, and that context
        // must come back as null.
        EXPECT_TRUE(BackupRead(file, nullptr, 0, &read, TRUE, FALSE, &context));
        EXPECT_EQ(nullptr, context);
        CloseHandle(file);
        return found;
    }
    win32::TemporaryPc pc;
};

TEST_F(Backup, AFileShowsSecurityDataAndItsAlternateStreams) {
    pc.write('C', "Users/a.exe", "MZ1234");
    pc.write_stream('C', "Users/a.exe", "Zone.Identifier", "[ZoneTransfer]");
    pc.write_stream('C', "Users/a.exe", "x", "1");
    // With security requested, the security data comes first, then the 6-byte "MZ1234" main data,
    // then each alternate stream.
    const auto found = headers("C:\\Users\\a.exe", TRUE);
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ(static_cast<DWORD>(BACKUP_SECURITY_DATA), found[0].id);
    EXPECT_EQ(static_cast<DWORD>(BACKUP_DATA), found[1].id);
    EXPECT_EQ(6u, found[1].size);
    EXPECT_EQ(static_cast<DWORD>(BACKUP_ALTERNATE_DATA), found[2].id);
    EXPECT_EQ(u":Zone.Identifier:$DATA", found[2].name);
    // "[ZoneTransfer]" is 14 bytes.
    EXPECT_EQ(14u, found[2].size);
    EXPECT_EQ(u":x:$DATA", found[3].name);
    EXPECT_EQ(1u, found[3].size);
}

TEST_F(Backup, AFolderHasNoDataStreamAndFatHasNoExtras) {
    pc.write('C', "Folder/f.txt", "x");
    pc.write_stream('C', "Folder", "tag", "abc");
    // A folder gives no BACKUP_DATA, and security was not asked for, so only its alternate stream
    // remains.
    const auto folder = headers("C:\\Folder", FALSE);
    ASSERT_EQ(1u, folder.size());
    EXPECT_EQ(u":tag:$DATA", folder[0].name);
    pc.write('D', "f.txt", "data");
    pc.write_stream('D', "f.txt", "tag", "abc");
    // Drive D gives only the main data even though security was asked for and a stream was
    // written, which the test name ties to FAT.
    const auto fat = headers("D:\\f.txt", TRUE);
    ASSERT_EQ(1u, fat.size());
    EXPECT_EQ(static_cast<DWORD>(BACKUP_DATA), fat[0].id);
}

TEST_F(Backup, ASeekStopsAtTheEndOfTheStream) {
    pc.write('C', "f.txt", "data");
    HANDLE file = open("C:\\f.txt");
    LPVOID context = nullptr;
    BYTE fixed[20];
    DWORD read = 0, low = 0, high = 0;
    ASSERT_TRUE(BackupRead(file, fixed, 20, &read, FALSE, FALSE, &context));
    // The seek asks for 100 bytes but stops after the 4 bytes of "data", and it fails with
    // ERROR_SEEK.
    EXPECT_FALSE(BackupSeek(file, 100, 0, &low, &high, &context));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SEEK), GetLastError());
    EXPECT_EQ(4u, low);
    // The call succeeds but reads 0 bytes, because without security there is no stream after the
    // main data.
    ASSERT_TRUE(BackupRead(file, fixed, 20, &read, FALSE, FALSE, &context));
    EXPECT_EQ(0u, read);
    BackupRead(file, nullptr, 0, &read, TRUE, FALSE, &context);
    CloseHandle(file);
}

TEST_F(Backup, ALinkInsideTheDrivesIsAReparsePoint) {
    pc.write('C', "Real/f.txt", "x");
    // The symlink is made on the host side, inside the folder that backs drive C.
    std::filesystem::create_directory_symlink(pc.host('C', "Real"), pc.host('C', "Junction"));
    EXPECT_TRUE(GetFileAttributesA("C:\\Junction") & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(GetFileAttributesA("C:\\Junction") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(GetFileAttributesA("C:\\Real") & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace
