/*
 * Checks volume names, volume enumeration and the drive bitmask of the simulated PC, along with
 * injected failures, call recording and the size rule of environment expansion. SetUp installs two
 * fixed drives, a CD drive and a network drive, then clears recorded calls so each test sees only
 * its own. set_guids pins the GUIDs of C and D; without it the PC makes its own. volume_of and
 * enumerate turn results into a string or a list, with a failure given as "error" and its code, so
 * case tables compare in one step.
 */
#include <call_record.hpp>
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::DriveType;

class VolumeSearch : public ::testing::Test {
protected:
    void SetUp() override {
        pc.config().drives = {{'C', DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468ull, true, ""},
                              {'D', DriveType::fixed, "FAT32", 0x62A41F3C, true, ""},
                              {'R', DriveType::cdrom, "CDFS", 6, false, ""},
                              {'S', DriveType::remote, "NTFS", 7, false, ""}};
        pc.apply();
        recorded_calls_clear();
    }
    // Applies at once, so the next lookup sees the pinned GUIDs.
    void set_guids(const char* c, const char* d) {
        pc.config().volume_guids["C"] = c;
        pc.config().volume_guids["D"] = d;
        pc.apply();
    }
    static std::string volume_of(const char* mount_point) {
        char name[MAX_PATH];
        if (!GetVolumeNameForVolumeMountPointA(mount_point, name, MAX_PATH))
            return "error " + std::to_string(GetLastError());
        return name;
    }
    static std::vector<std::string> enumerate() {
        std::vector<std::string> names;
        char name[MAX_PATH];
        HANDLE find = FindFirstVolumeA(name, MAX_PATH);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        // FindNextVolumeA returns false at the end; the check after the loop tells that end,
        // ERROR_NO_MORE_FILES, apart from any other failure.
        do
            names.push_back(name);
        while (FindNextVolumeA(find, name, MAX_PATH));
        EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
        EXPECT_TRUE(FindVolumeClose(find));
        return names;
    }
    win32::TemporaryPc pc;
};

constexpr char guidC[] = "{9a0c1e2f-0000-11e0-a000-806e6f6e6963}";
constexpr char guidD[] = "{1b2d3f40-0000-11e0-a000-806e6f6e6963}";

TEST_F(VolumeSearch, LogicalDrivesAreTheDriveTable) {
    // Bit n stands for letter A plus n: C is bit 2, D bit 3, R bit 17 and S bit 18, together
    // 0x6000C.
    EXPECT_EQ((1u << 2) | (1u << 3) | (1u << ('R' - 'A')) | (1u << ('S' - 'A')),
              GetLogicalDrives());
    pc.config().failing_calls = {{"GetLogicalDrives", ERROR_ACCESS_DENIED}};
    pc.apply();
    EXPECT_EQ(0u, GetLogicalDrives());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(VolumeSearch, VolumeNamesOfMountPoints) {
    set_guids(guidC, guidD);
    // A volume name is \\?\Volume, then the GUID, then a closing backslash.
    const std::string c = std::string("\\\\?\\Volume") + guidC + "\\";
    const struct {
        const char* mount_point;
        std::string result;
    } cases[] = {
        {"C:\\", c},
        {"c:\\", c},
        {"D:\\", std::string("\\\\?\\Volume") + guidD + "\\"},
        {c.c_str(), c},
        {"C:", "error 123"},             // ERROR_INVALID_NAME: no trailing backslash
        {"Q:\\", "error 2"},             // ERROR_FILE_NOT_FOUND
        {"S:\\", "error 1"},             // ERROR_INVALID_FUNCTION: a network drive
        {"C:\\Windows\\", "error 4390"}, // ERROR_NOT_A_REPARSE_POINT
        {"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\", "error 4390"},
    };
    // A volume name maps to itself. The network drive has no volume name, and a folder or an
    // unknown GUID is refused as not a reparse point.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.mount_point);
        EXPECT_EQ(each.result, volume_of(each.mount_point));
    }
    // A CD drive has a volume without its medium.
    EXPECT_EQ(0u, volume_of("R:\\").find("\\\\?\\Volume{"));
}

TEST_F(VolumeSearch, NamesNeedRoomForTheirTerminator) {
    const std::string name = volume_of("C:\\");
    // 49 is the 10 characters of \\?\Volume, the 38 of a braced GUID and the closing backslash. A
    // 49-character buffer lacks room for the NUL, so the call fails and leaves the buffer
    // untouched.
    ASSERT_EQ(49u, name.size());
    char buffer[MAX_PATH] = "untouched";
    EXPECT_FALSE(GetVolumeNameForVolumeMountPointA("C:\\", buffer, 49));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
    EXPECT_STREQ("untouched", buffer);
    EXPECT_TRUE(GetVolumeNameForVolumeMountPointA("C:\\", buffer, 50));

    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstVolumeA(buffer, 49));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
    HANDLE find = FindFirstVolumeA(buffer, 50);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    const std::string first = buffer;
    // A too-small buffer fails without moving the search on, so the second name stays next.
    // enumerate opens its own search and gives the same order.
    EXPECT_FALSE(FindNextVolumeA(find, buffer, 10));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
    ASSERT_TRUE(FindNextVolumeA(find, buffer, 50)); // the name that did not fit comes again
    EXPECT_NE(first, buffer);
    EXPECT_EQ(enumerate()[1], buffer);
    EXPECT_TRUE(FindVolumeClose(find));
}

TEST_F(VolumeSearch, EnumerationFollowsTheGuidsNotTheLetters) {
    // R gets a pinned GUID too, so its place in the order is fixed.
    constexpr char guidR[] = "{5e6f7a8b-0000-11e0-a000-806e6f6e6963}";
    // In both cases the expected roots follow the ascending order of their GUID text, so swapping
    // the GUIDs of C and D swaps their places.
    const struct {
        const char* c;
        const char* d;
        std::vector<std::string> roots;
    } cases[] = {
        {guidC, guidD, {"D:\\", "R:\\", "C:\\"}},
        {guidD, guidC, {"C:\\", "R:\\", "D:\\"}},
    };
    for (const auto& each : cases) {
        set_guids(each.c, each.d);
        pc.config().volume_guids["R"] = guidR;
        pc.apply();
        std::vector<std::string> expected; // no network drive among them
        for (const std::string& root : each.roots)
            expected.push_back(volume_of(root.c_str()));
        EXPECT_EQ(expected, enumerate());
    }
}

TEST_F(VolumeSearch, MadeGuidsAreStableAndDistinct) {
    // Made GUIDs differ between drives, survive a fresh apply, and change when the drive's serial
    // changes.
    const std::string c = volume_of("C:\\"), d = volume_of("D:\\");
    EXPECT_NE(c, d);
    pc.apply();
    EXPECT_EQ(c, volume_of("C:\\"));
    pc.config().drives[0].serial = 1;
    pc.apply();
    EXPECT_NE(c, volume_of("C:\\"));
}

TEST_F(VolumeSearch, DeviceOfAVolumeName) {
    const std::string path = volume_of("D:\\");
    const std::string volume = path.substr(4, path.size() - 5);
    char device[MAX_PATH], drive[MAX_PATH];
    ASSERT_NE(0u, QueryDosDeviceA(volume.c_str(), device, MAX_PATH));
    ASSERT_NE(0u, QueryDosDeviceA("D:", drive, MAX_PATH));
    EXPECT_STREQ(drive, device);
    EXPECT_EQ(0u, QueryDosDeviceA(path.c_str(), device, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(VolumeSearch, EndsAndFaults) {
    // With only a network drive there is no volume, so the search ends at once with
    // ERROR_NO_MORE_FILES.
    pc.config().drives = {{'S', DriveType::remote, "NTFS", 7, false, ""}};
    pc.apply();
    char name[MAX_PATH];
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstVolumeA(name, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_FALSE(FindVolumeClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

    // Running SetUp again restores the four drives and clears recorded calls.
    SetUp();
    const struct {
        const char* call;
        DWORD error;
    } faults[] = {{"FindFirstVolumeA", ERROR_ACCESS_DENIED},
                  {"FindNextVolumeA", ERROR_NOT_READY},
                  {"GetVolumeNameForVolumeMountPointA", ERROR_INVALID_PARAMETER},
                  {"FindVolumeClose", ERROR_INVALID_HANDLE}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.call);
        // The search opens before the failure is injected, so find is valid for the next and close
        // cases.
        HANDLE find = FindFirstVolumeA(name, MAX_PATH);
        pc.config().failing_calls = {{fault.call, fault.error}};
        pc.apply();
        const bool failed = std::string(fault.call) == "FindFirstVolumeA"
                                ? FindFirstVolumeA(name, MAX_PATH) == INVALID_HANDLE_VALUE
                            : std::string(fault.call) == "FindNextVolumeA"
                                ? !FindNextVolumeA(find, name, MAX_PATH)
                            : std::string(fault.call) == "FindVolumeClose"
                                ? !FindVolumeClose(find)
                                : !GetVolumeNameForVolumeMountPointA("C:\\", name, MAX_PATH);
        EXPECT_TRUE(failed);
        EXPECT_EQ(fault.error, GetLastError());
        pc.config().failing_calls.clear();
        pc.apply();
        // Closing must still work once the failure is cleared, so an injected failure of
        // FindVolumeClose leaves the search open.
        EXPECT_TRUE(FindVolumeClose(find));
    }
}

TEST_F(VolumeSearch, CallsAreRecorded) {
    char name[MAX_PATH];
    // The record keeps the name FindFirstVolumeA returned as its argument and the handle as
    // decimal text as FindVolumeClose's argument. For the failed lookup it keeps a result of 0
    // with its error.
    HANDLE find = FindFirstVolumeA(name, MAX_PATH);
    const std::string first = name;
    FindNextVolumeA(find, name, MAX_PATH);
    FindVolumeClose(find);
    GetVolumeNameForVolumeMountPointA("Q:\\", name, MAX_PATH);
    const std::vector<RecordedCall> calls = recorded_calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("FindFirstVolumeA", calls[0].function);
    EXPECT_EQ(first, calls[0].argument);
    EXPECT_EQ("FindNextVolumeA", calls[1].function);
    EXPECT_EQ(1u, calls[1].result);
    EXPECT_EQ("FindVolumeClose", calls[2].function);
    EXPECT_EQ(std::to_string(calls[0].result), calls[2].argument);
    EXPECT_EQ("GetVolumeNameForVolumeMountPointA", calls[3].function);
    EXPECT_EQ("Q:\\", calls[3].argument);
    EXPECT_EQ(0u, calls[3].result);
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), calls[3].error);
}

TEST_F(VolumeSearch, EnvironmentStringsExpandWithTheirSizeRule) {
    // \Users\Administrator is 20 characters, so with the NUL it needs 21; lower-case homedrive
    // still matches and adds C: for 23. A buffer one short of 21 gets nothing written and the call
    // returns 21. %NONE% and a lone % stay as written, 8 plus 1, and empty text gives 1.
    const struct {
        const char* text;
        DWORD size;
        DWORD result;
        const char* expanded; // nullptr: nothing written
    } cases[] = {
        {"%HOMEPATH%", MAX_PATH, 21, "\\Users\\Administrator"},
        {"%homedrive%%HOMEPATH%", MAX_PATH, 23, "C:\\Users\\Administrator"},
        {"%HOMEPATH%", 21, 21, "\\Users\\Administrator"}, // exactly the room needed
        {"%HOMEPATH%", 20, 21, nullptr},                  // one short: the size needed
        {"%HOMEPATH%", 0, 21, nullptr},
        {"%NONE%;%", MAX_PATH, 9, "%NONE%;%"},
        {"", MAX_PATH, 1, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.text) + " in " + std::to_string(each.size));
        char buffer[MAX_PATH] = "untouched";
        EXPECT_EQ(each.result, ExpandEnvironmentStringsA(each.text, buffer, each.size));
        EXPECT_STREQ(each.expanded ? each.expanded : "untouched", buffer);
    }
    pc.config().failing_calls = {{"ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY}};
    pc.apply();
    // Cleared after apply, so only the failing call below is in the record; an injected failure is
    // still recorded with its argument and error.
    recorded_calls_clear();
    char buffer[MAX_PATH];
    EXPECT_EQ(0u, ExpandEnvironmentStringsA("%HOMEPATH%", buffer, MAX_PATH));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    ASSERT_EQ(1u, recorded_calls().size());
    EXPECT_EQ("%HOMEPATH%", recorded_calls()[0].argument);
    EXPECT_EQ(static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY), recorded_calls()[0].error);
}

} // namespace
