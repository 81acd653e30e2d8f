// The card's microSD disk as "\\.\PhysicalDrive1": found while a configured card is in the slot,
// read and written in whole sectors through the driver's child disk, described by its length and
// storage descriptor, and refused as Windows refuses.
#include <windows.h>
#include <winioctl.h>

#include <card_model.h>
#include <card_sd.hpp>
#include <win32_testing.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Size of every card that insert() puts in the slot: 64 << 20 = 67108864 bytes. The length query
// must report exactly this, and the refusal test seeks to card_bytes - 512 to reach the start of
// the last sector.
constexpr uint64_t card_bytes = 64ull << 20;

// Each test gets its own temporary PC. Every test except NoCardNoDrive calls insert() first, so
// the driver sees a card of known profile and size rather than the one the default PC starts with.
class Disk : public ::testing::Test {
protected:
    win32::TemporaryPc pc;

    // The order of steps matters. The old card folder is removed and the drive is checked to be
    // absent before the new card goes in, so no test opens the default card by mistake. Write
    // protection is set afterwards, on the new card.
    void insert(bool write_protect = false) {
        const std::string dir = pc.machine().card_dir();
        // The default PC's card makes way for a fresh one; the driver sees the slot empty first,
        // as it would while a hand swaps the cards.
        card_model::sd_folder_remove(dir);
        // With the slot empty, opening the drive must fail with ERROR_FILE_NOT_FOUND. The error is
        // read right after the failed call, before any other call can change the last error.
        EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        card_model::sd_folder_insert(dir, card_model::SdProfile::sdhc, card_bytes);
        if (write_protect)
            card_model::sd_folder_protect(dir, true);
    }
    // Opens the card's disk sharing both read and write. Tests pass GENERIC_READ alone when they
    // need a handle that must refuse writes.
    HANDLE open(DWORD access = GENERIC_READ | GENERIC_WRITE) {
        return CreateFileA("\\\\.\\PhysicalDrive1", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // Sets the handle's pointer to an absolute byte offset, where the next ReadFile or WriteFile
    // starts. It returns false on failure so callers can ASSERT on it.
    static bool seek(HANDLE disk, LONGLONG to) {
        LARGE_INTEGER at;
        at.QuadPart = to;
        return SetFilePointerEx(disk, at, nullptr, FILE_BEGIN) != FALSE;
    }
    // Reads bytes straight from the host image file behind the card, not through the driver, so a
    // test can see what a write stored. If the image cannot be opened, it records a failure and
    // returns size zero bytes. The offset goes through long for fseek.
    std::vector<unsigned char> image(uint64_t offset, size_t size) {
        std::vector<unsigned char> out(size);
        FILE* f =
            std::fopen(card_model::sd_folder_image_path(pc.machine().card_dir()).c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f)
            return out;
        std::fseek(f, long(offset), SEEK_SET);
        EXPECT_EQ(std::fread(out.data(), 1, size, f), size);
        std::fclose(f);
        return out;
    }
};

TEST_F(Disk, ASectorPatternWrittenIsInTheImageAndReadsBack) {
    insert();
    HANDLE disk = open();
    ASSERT_NE(disk, INVALID_HANDLE_VALUE) << GetLastError();
    // 300 sectors of distinct bytes go at sector 100: offset 51200, length 153600. Both are whole
    // multiples of 512, as the disk requires.
    const std::vector<unsigned char> data = card_model::sd_distinct_bytes(300 * 512, 1);
    ASSERT_TRUE(seek(disk, 100 * 512));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(disk, data.data(), DWORD(data.size()), &done, nullptr)) << GetLastError();
    EXPECT_EQ(done, data.size());
    // Checking the host image before reading back through the handle shows that the bytes reached
    // the image itself, apart from what the read path returns next.
    EXPECT_EQ(image(100 * 512, data.size()), data);

    std::vector<unsigned char> back(data.size());
    ASSERT_TRUE(seek(disk, 100 * 512));
    ASSERT_TRUE(ReadFile(disk, back.data(), DWORD(back.size()), &done, nullptr)) << GetLastError();
    EXPECT_EQ(done, back.size());
    EXPECT_EQ(back, data);
    CloseHandle(disk);
}

TEST_F(Disk, LengthAndStorageDescriptor) {
    insert();
    HANDLE disk = open(GENERIC_READ);
    ASSERT_NE(disk, INVALID_HANDLE_VALUE) << GetLastError();
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(disk, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                                sizeof length, &returned, nullptr));
    EXPECT_EQ(returned, sizeof length);
    EXPECT_EQ(uint64_t(length.Length.QuadPart), card_bytes);

    // A zero-initialised query asks for StorageDeviceProperty with PropertyStandardQuery, the
    // device descriptor, since both enumerators are zero.
    STORAGE_PROPERTY_QUERY query{};
    // The buffer is exactly the size the descriptor is expected to have, so both the returned
    // count and head.Size must equal it.
    unsigned char d[61] = {};
    ASSERT_TRUE(DeviceIoControl(disk, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, d,
                                sizeof d, &returned, nullptr))
        << GetLastError();
    EXPECT_EQ(returned, 61u);
    STORAGE_DEVICE_DESCRIPTOR head;
    // Copies the fixed header out of the raw bytes. Its offsets then index NUL-terminated strings
    // inside d.
    std::memcpy(&head, d, sizeof head - 1);
    EXPECT_EQ(head.Size, 61u);
    EXPECT_EQ(head.BusType, 1u);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(d + head.ProductIdOffset)), 5u);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(d + head.SerialNumberOffset)), 8u);
    CloseHandle(disk);
}

TEST_F(Disk, RefusalsAsWindowsGivesThem) {
    insert();
    HANDLE disk = open(GENERIC_READ);
    ASSERT_NE(disk, INVALID_HANDLE_VALUE) << GetLastError();
    std::vector<unsigned char> buffer(1024);
    // done starts non-zero, so the check after the refused write shows that the call itself set it
    // to 0.
    DWORD done = 7;
    // 100 bytes is not a whole sector, so the read is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ReadFile(disk, buffer.data(), 100, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Offset 3 is not on a sector boundary, so even a one-sector read from there is refused.
    ASSERT_TRUE(seek(disk, 3));
    EXPECT_FALSE(ReadFile(disk, buffer.data(), 512, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // From the last sector, a 1024-byte read would run one sector past the end. It is refused
    // outright, not shortened.
    ASSERT_TRUE(seek(disk, LONGLONG(card_bytes) - 512));
    EXPECT_FALSE(ReadFile(disk, buffer.data(), 1024, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(seek(disk, 0));
    EXPECT_FALSE(WriteFile(disk, buffer.data(), 512, &done, nullptr)); // opened for reading
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    CloseHandle(disk);

    // After administrator rights are dropped and the config is applied, a fresh open of the raw
    // disk must fail with ERROR_ACCESS_DENIED.
    pc.config().administrator = false;
    pc.apply();
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(Disk, AProtectedCardIsReadButNotWritten) {
    insert(true);
    HANDLE disk = open();
    ASSERT_NE(disk, INVALID_HANDLE_VALUE) << GetLastError();
    std::vector<unsigned char> buffer = card_model::sd_distinct_bytes(512, 1);
    DWORD done = 0;
    EXPECT_FALSE(WriteFile(disk, buffer.data(), 512, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_PROTECT));
    // The image's first sector is still all zeros after the refused write.
    EXPECT_EQ(image(0, 512), std::vector<unsigned char>(512, 0));
    EXPECT_TRUE(ReadFile(disk, buffer.data(), 512, &done, nullptr));
    CloseHandle(disk);
}

// Nothing is inserted here: the default card is removed, and neither drive 1 nor drive 2 then
// exists.
TEST_F(Disk, NoCardNoDrive) {
    card_model::sd_folder_remove(pc.machine().card_dir());
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(
        CreateFileA("\\\\.\\PhysicalDrive2", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

} // namespace
