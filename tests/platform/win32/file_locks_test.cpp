/*
 * Tests byte-range locks taken with LockFileEx and released with UnlockFileEx on one empty file,
 * which SetUp writes before each test. Several handles to the same file contend for ranges.
 * Exclusive ranges keep other handles out, shared ranges coexist, and unlocking must name an exact
 * range. Wrong calls get Windows's error codes, and a blocking lock on another thread is granted
 * only after the holder releases the range.
 */
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class FileLocks : public ::testing::Test {
protected:
    // open() uses OPEN_EXISTING, so each test depends on this empty file being present before it
    // starts.
    void SetUp() override { pc.write('C', "lists/a.lock", ""); }

    // All share modes are granted so that any number of handles can be open at once. The tests
    // measure locks, not sharing.
    static HANDLE open(DWORD access = GENERIC_READ | GENERIC_WRITE) {
        return CreateFileA("C:\\lists\\a.lock", access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Only the low 32 bits of offset and length are used; the high parts are always zero.
    static BOOL lock(HANDLE file, DWORD flags, DWORD offset, DWORD size) {
        OVERLAPPED at = {};
        at.Offset = offset;
        return LockFileEx(file, flags, 0, size, 0, &at);
    }

    static BOOL unlock(HANDLE file, DWORD offset, DWORD size) {
        OVERLAPPED at = {};
        at.Offset = offset;
        return UnlockFileEx(file, 0, size, 0, &at);
    }

    win32::TemporaryPc pc;
};

// Exclusive and non-blocking: a conflicting request fails at once with ERROR_LOCK_VIOLATION
// instead of waiting.
constexpr DWORD EXCLUSIVE_NOW = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;

TEST_F(FileLocks, AnExclusiveRangeKeepsOtherHandlesOutUntilReleased) {
    HANDLE first = open();
    HANDLE second = open(GENERIC_READ);
    ASSERT_NE(INVALID_HANDLE_VALUE, first);
    ASSERT_NE(INVALID_HANDLE_VALUE, second);
    // Past the file's end, which is empty.
    ASSERT_TRUE(lock(first, EXCLUSIVE_NOW, 100, 10));
    EXPECT_FALSE(lock(second, EXCLUSIVE_NOW, 105, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_LOCK_VIOLATION), GetLastError());
    // A shared lock on bytes 109 to 113 still overlaps byte 109 of the exclusive range 100 to 109,
    // so it is refused too.
    EXPECT_FALSE(lock(second, LOCKFILE_FAIL_IMMEDIATELY, 109, 5));
    EXPECT_TRUE(lock(second, EXCLUSIVE_NOW, 110, 5)); // the bytes behind it are free
    EXPECT_TRUE(unlock(first, 100, 10));
    // Once the first handle unlocks, the same ten bytes are free for the second handle.
    EXPECT_TRUE(lock(second, EXCLUSIVE_NOW, 100, 10));
    // Closing a handle releases what it held.
    CloseHandle(second);
    // Bytes 100 to 114 cover both ranges the second handle held. Success shows that closing it
    // released them both.
    EXPECT_TRUE(lock(first, EXCLUSIVE_NOW, 100, 15));
    CloseHandle(first);
}

TEST_F(FileLocks, SharedRangesShareAndKeepExclusiveOnesOut) {
    HANDLE first = open();
    HANDLE second = open();
    ASSERT_TRUE(lock(first, LOCKFILE_FAIL_IMMEDIATELY, 0, 4));
    // Two shared ranges that overlap at bytes 2 and 3 coexist across handles. An exclusive request
    // for byte 0 then conflicts with the first handle's range.
    EXPECT_TRUE(lock(second, LOCKFILE_FAIL_IMMEDIATELY, 2, 4));
    EXPECT_FALSE(lock(second, EXCLUSIVE_NOW, 0, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_LOCK_VIOLATION), GetLastError());
    // One handle's own exclusive range may not overlap what it holds.
    EXPECT_FALSE(lock(first, EXCLUSIVE_NOW, 3, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_LOCK_VIOLATION), GetLastError());
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(FileLocks, UnlockingWantsExactlyALockedRange) {
    HANDLE file = open();
    ASSERT_TRUE(lock(file, EXCLUSIVE_NOW, 0, 8));
    // Half of a locked range is not a locked range, and unlocking the same range twice also gives
    // ERROR_NOT_LOCKED.
    EXPECT_FALSE(unlock(file, 0, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_LOCKED), GetLastError());
    EXPECT_TRUE(unlock(file, 0, 8));
    EXPECT_FALSE(unlock(file, 0, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_LOCKED), GetLastError());
    CloseHandle(file);
}

TEST_F(FileLocks, WrongCallsAreRefused) {
    HANDLE file = open();
    OVERLAPPED at = {};
    // The third argument, the reserved one, must be zero.
    EXPECT_FALSE(LockFileEx(file, EXCLUSIVE_NOW, 1, 1, 0, &at));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // LockFileEx needs an OVERLAPPED to give the offset; a null one is refused.
    EXPECT_FALSE(LockFileEx(file, EXCLUSIVE_NOW, 0, 1, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // Access 0 opens the name only. Locking needs read or write access, so it gets
    // ERROR_ACCESS_DENIED.
    HANDLE name_only = open(0);
    EXPECT_FALSE(lock(name_only, EXCLUSIVE_NOW, 0, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(name_only);
    CloseHandle(file);
    // The handle value is stale after CloseHandle, so locking through it gives
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(lock(file, EXCLUSIVE_NOW, 0, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(FileLocks, AWaitingLockIsGrantedOnceTheRangeIsReleased) {
    HANDLE holder = open();
    HANDLE waiter = open();
    ASSERT_TRUE(lock(holder, EXCLUSIVE_NOW, 0, 1));
    // released is set before the unlock. A lock granted while the range was still held would find
    // released false and leave granted_after_release false. The thread writes the bool, and join()
    // makes the write visible before the check.
    std::atomic<bool> released{false};
    bool granted_after_release = false;
    std::thread waiting(
        [&] { granted_after_release = lock(waiter, LOCKFILE_EXCLUSIVE_LOCK, 0, 1) && released; });
    released = true;
    ASSERT_TRUE(unlock(holder, 0, 1));
    waiting.join();
    EXPECT_TRUE(granted_after_release);
    CloseHandle(holder);
    CloseHandle(waiter);
}

} // namespace
