/*
 * Checks the device names and volume information that the simulated PC gives its drives. SetUp
 * installs six drives of different kinds, file systems and serials. The tests read them back
 * through QueryDosDeviceA and GetVolumeInformationA, check injected failures, and read a raw
 * sector of C through a \\.\C: handle.
 */
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using machine::DriveType;

class VolumeNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The fields are, in order, letter, kind, file system, serial, a flag and label. E has no
        // file system, and A's flag is false.
        pc.config().drives = {
            {'A', DriveType::removable, "FAT16", 0x1111, false, ""},
            {'C', DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468ull, true, "System"},
            {'D', DriveType::fixed, "FAT32", 0x62A41F3C, true, ""},
            {'E', DriveType::fixed, "", 5, true, ""},
            {'R', DriveType::cdrom, "CDFS", 6, true, ""},
            {'S', DriveType::remote, "NTFS", 7, false, ""}};
        pc.apply();
    }
    std::string device(const char* name) {
        char buffer[MAX_PATH];
        const DWORD stored = QueryDosDeviceA(name, buffer, MAX_PATH);
        if (stored == 0)
            return "error " + std::to_string(GetLastError());
        // The count covers the name, its NUL and the NUL that ends the list, so it is the length
        // plus 2.
        EXPECT_EQ(std::string(buffer).size() + 2, stored);
        EXPECT_EQ('\0', buffer[stored - 1]);
        return buffer;
    }
    win32::TemporaryPc pc;
};

TEST_F(VolumeNames, DeviceNamesByKindInLetterOrder) {
    // Removable and fixed drives share hard disk volume numbers in letter order, A then C then D,
    // while CD drives count from 0. The letter's case is ignored, but a trailing backslash is
    // refused.
    EXPECT_EQ("\\Device\\HarddiskVolume1", device("A:"));
    EXPECT_EQ("\\Device\\HarddiskVolume2", device("c:"));
    EXPECT_EQ("\\Device\\HarddiskVolume3", device("D:"));
    EXPECT_EQ("\\Device\\CdRom0", device("R:"));
    EXPECT_EQ("\\Device\\LanmanRedirector\\;S:0000000000000000", device("S:"));
    EXPECT_EQ("error 2", device("Q:"));
    EXPECT_EQ("error 2", device("C:\\"));
}

TEST_F(VolumeNames, DeviceNameNeedsRoomForBothNuls) {
    char buffer[24];
    // \Device\HarddiskVolume2 is 23 characters, so with both NULs it needs 25, and a 24-byte
    // buffer fails.
    EXPECT_EQ(0u, QueryDosDeviceA("C:", buffer, sizeof(buffer)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    char fits[25];
    EXPECT_EQ(25u, QueryDosDeviceA("C:", fits, sizeof(fits)));
}

TEST_F(VolumeNames, VolumeInformationOfADrive) {
    char label[MAX_PATH], fs[MAX_PATH];
    DWORD serial = 0, component = 0, flags = 0;
    ASSERT_TRUE(
        GetVolumeInformationA("C:\\", label, MAX_PATH, &serial, &component, &flags, fs, MAX_PATH));
    EXPECT_STREQ("System", label);
    EXPECT_STREQ("NTFS", fs);
    // Only the low 32 bits of C's 64-bit serial come back.
    EXPECT_EQ(0x7D9F0468u, serial);
    EXPECT_EQ(255u, component);
    EXPECT_TRUE(flags & FILE_NAMED_STREAMS);
    // The label buffer may be null when its size is 0.
    ASSERT_TRUE(GetVolumeInformationA("d:\\", nullptr, 0, &serial, nullptr, &flags, fs, MAX_PATH));
    EXPECT_STREQ("FAT32", fs);
    EXPECT_EQ(0x62A41F3Cu, serial);
    EXPECT_FALSE(flags & FILE_NAMED_STREAMS);
}

TEST_F(VolumeNames, VolumeInformationFailures) {
    char fs[MAX_PATH];
    // The cases are a root without its backslash, an unknown letter, A with its flag false, E with
    // no file system, and a 4-byte buffer that cannot hold NTFS plus its NUL.
    const struct {
        const char* root;
        DWORD size;
        DWORD error;
    } cases[] = {
        {"C:", MAX_PATH, ERROR_INVALID_NAME}, {"Q:\\", MAX_PATH, ERROR_PATH_NOT_FOUND},
        {"A:\\", MAX_PATH, ERROR_NOT_READY},  {"E:\\", MAX_PATH, ERROR_UNRECOGNIZED_VOLUME},
        {"C:\\", 4, ERROR_BAD_LENGTH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_FALSE(
            GetVolumeInformationA(c.root, nullptr, 0, nullptr, nullptr, nullptr, fs, c.size));
        EXPECT_EQ(c.error, GetLastError());
    }
    // S, a network drive, answers even though its flag is false.
    EXPECT_TRUE(GetVolumeInformationA("S:\\", nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH));
}

TEST_F(VolumeNames, InjectedFailures) {
    pc.config().failing_calls = {{"QueryDosDeviceA", ERROR_ACCESS_DENIED},
                                 {"GetVolumeInformationA", ERROR_NOT_READY}};
    pc.apply();
    char buffer[MAX_PATH];
    EXPECT_EQ(0u, QueryDosDeviceA("C:", buffer, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_FALSE(
        GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, buffer, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_READY), GetLastError());
}

TEST_F(VolumeNames, ABootSectorFixtureReplacesTheMadeOne) {
    // A file at volumes/C.bin in the machine folder is served as C's raw sectors. It is shorter
    // than a sector, so the rest of the 512 bytes reads as zero, including byte 7 after the text,
    // which was written without a NUL.
    std::filesystem::create_directories(pc.machine().dir() + "/volumes");
    std::ofstream(pc.machine().dir() + "/volumes/C.bin", std::ios::binary) << "FIXTURE";
    HANDLE volume = CreateFileA("\\\\.\\C:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, volume);
    unsigned char sector[512];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(volume, sector, 512, &read, nullptr));
    CloseHandle(volume);
    EXPECT_EQ(0, std::memcmp(sector, "FIXTURE", 7));
    EXPECT_EQ(0, sector[7]);
    EXPECT_EQ(0, sector[510]);
}

} // namespace
