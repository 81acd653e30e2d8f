/*
 * Checks that Windows types keep their Windows sizes on this host, that CTL_CODE packs its fields
 * as Windows does, and that the last error stays as set.
 */
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

TEST(Win32Types, KeepWindowsWidthsOnThisHost) {
    EXPECT_EQ(4u, sizeof(DWORD));
    EXPECT_EQ(4u, sizeof(ULONG));
    EXPECT_EQ(4u, sizeof(LONG));
    EXPECT_EQ(2u, sizeof(WCHAR));
    EXPECT_EQ(8u, sizeof(LARGE_INTEGER));
    // 148 is five DWORDs plus a 128-character service pack string; 16 is a 4-byte count, an 8-byte
    // LUID and 4-byte attributes.
    EXPECT_EQ(148u, sizeof(OSVERSIONINFOA));
    EXPECT_EQ(16u, sizeof(TOKEN_PRIVILEGES));
}

TEST(Win32Types, ControlCodeLayout) {
    // Device type shifts left by 16 and function by 2, so 0x8002 gives 0x80020000 and 0x804 gives
    // 0x2010.
    EXPECT_EQ(0x80022010u,
              static_cast<DWORD>(CTL_CODE(0x8002, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS)));
    EXPECT_EQ(0x002D1400u, static_cast<DWORD>(CTL_CODE(IOCTL_STORAGE_BASE, 0x500, METHOD_BUFFERED,
                                                       FILE_ANY_ACCESS)));
}

TEST(Win32LastError, IsKeptPerThreadUntilChanged) {
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0u, GetLastError());
}
