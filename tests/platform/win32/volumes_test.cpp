/*
 * Checks that the simulated PC from win32::TemporaryPc exposes raw volumes through CreateFileA and
 * ReadFile on "\\.\X:" paths. It checks boot sectors whose signatures and serials follow
 * pc.config(), refusals reported through GetLastError, and reads limited to whole sectors. The
 * fixture opens a volume read-only, seeks to offset 0 and reads exactly one 512-byte sector. le
 * rebuilds little-endian integers from those bytes. Each change to pc.config() takes effect only
 * after pc.apply().
 */
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Volumes : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
    HANDLE open(const char* name) {
        return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    // Returns true only when the seek to 0 succeeds and all 512 bytes arrive; once the open
    // succeeds, the handle is closed whether or not the read worked.
    bool read_boot_sector(const char* name, unsigned char (&sector)[512]) {
        HANDLE volume = open(name);
        if (volume == INVALID_HANDLE_VALUE)
            return false;
        DWORD read = 0;
        const bool ok = SetFilePointer(volume, 0, nullptr, FILE_BEGIN) == 0 &&
                        ReadFile(volume, sector, 512, &read, nullptr) && read == 512;
        CloseHandle(volume);
        return ok;
    }
    // Works from the highest byte down, so bytes 78 56 34 12 with n = 4 give 0x12345678; n may be
    // at most 8 to fit uint64_t.
    static uint64_t le(const unsigned char* p, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
};

TEST_F(Volumes, NtfsBootSector) {
    unsigned char sector[512];
    ASSERT_TRUE(read_boot_sector("\\\\.\\C:", sector));
    EXPECT_EQ(0, std::memcmp(sector + 3, "NTFS", 4));
    // The NTFS serial is the full eight bytes at offset 72.
    EXPECT_EQ(pc.config().drives[0].serial, le(sector + 72, 8));
    EXPECT_EQ(0x55, sector[510]);
    EXPECT_EQ(0xAA, sector[511]);
}

TEST_F(Volumes, Fat32BootSector) {
    unsigned char sector[512];
    // A lowercase drive letter must open the same volume as "D:".
    ASSERT_TRUE(read_boot_sector("\\\\.\\d:", sector));
    // The FAT32 type text sits at 82, so offset 54 must not carry the FAT16-style signature.
    EXPECT_NE(0, std::memcmp(sector + 54, "FAT", 3));
    EXPECT_EQ(0, std::memcmp(sector + 82, "FAT32", 5));
    EXPECT_EQ(pc.config().drives[1].serial, le(sector + 67, 4));
}

TEST_F(Volumes, RefusedOpens) {
    pc.config().drives[1].raw_access = false;
    pc.apply();
    // Drive D exists but has raw access switched off, so the open is refused; drive Q does not
    // exist, so it is not found.
    EXPECT_EQ(INVALID_HANDLE_VALUE, open("\\\\.\\D:"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, open("\\\\.\\Q:"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // Drive D stays refused, and without administrator rights drive C is refused too.
    pc.config().administrator = false;
    pc.apply();
    EXPECT_EQ(INVALID_HANDLE_VALUE, open("\\\\.\\C:"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(Volumes, ReadsWholeSectorsOnly) {
    HANDLE volume = open("\\\\.\\C:");
    ASSERT_NE(INVALID_HANDLE_VALUE, volume);
    unsigned char buffer[512];
    DWORD read = 1;
    // 100 bytes is not a whole sector; the count is reset from 1 to 0 even though the read fails.
    EXPECT_FALSE(ReadFile(volume, buffer, 100, &read, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0u, read);
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(volume, -1, nullptr, FILE_BEGIN));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
    CloseHandle(volume);
}

} // namespace
