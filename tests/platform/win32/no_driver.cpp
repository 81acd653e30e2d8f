// A program of the PC that links Win32 but no driver: the PC has no card device to open. (Not
// named *_test.cpp: win32_test, which has the driver, takes every such file.)
#include <windows.h>

#include <win32_testing.hpp>

#include <gtest/gtest.h>

namespace {

TEST(NoDriver, TheCardsDevicesAreNotFound) {
    win32::TemporaryPc pc;
    ASSERT_TRUE(pc.config().card_installed);
    for (const char* name : {"\\\\.\\hw_tpm_0", "\\\\.\\PhysicalDrive1"}) {
        SetLastError(ERROR_SUCCESS);
        HANDLE device = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, device) << name;
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError()) << name;
    }
}

} // namespace
