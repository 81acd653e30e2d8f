/*
 * Tests the card's device as programs on a temporary simulated PC see it through CreateFileA and
 * DeviceIoControl. The fixture's saved_card reads the card state the PC keeps on disk and can
 * write an edited firmware back. Several tests change that state between requests and expect the
 * next request to act on it. The last test spawns several card_requests processes and counts their
 * commands in the saved state.
 */
#include <windows.h>
#include <winioctl.h>

#include <card_model.h>
#include <card_state.hpp>
#include <tavrel_ioctl.h>
#include <win32_testing.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

using Card = std::unique_ptr<card, decltype(&card_destroy)>;

class Device : public ::testing::Test {
protected:
    win32::TemporaryPc pc;

    HANDLE open(const char* name = "\\\\.\\hw_tpm_0") {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // The card's state as the PC keeps it, changed by change when one is given.
    Card saved_card(const std::function<void(card_model::Firmware&)>& change = nullptr) {
        // The deleter passed here makes the card_destroy call whenever the Card is dropped.
        Card c(card_create(), card_destroy);
        const std::string dir = pc.machine().card_dir();
        EXPECT_EQ(0, card_load_state(c.get(), dir.c_str()));
        if (change) {
            change(card_model::firmware(c.get()));
            // The state is written back only when a change was given; a plain call only reads it.
            EXPECT_EQ(0, card_save_state(c.get(), dir.c_str()));
        }
        return c;
    }
};

TEST_F(Device, RequestReachesTheCardAndItsStateIsSaved) {
    HANDLE device = open();
    ASSERT_NE(INVALID_HANDLE_VALUE, device) << GetLastError();
    DWORD returned = 99;
    EXPECT_TRUE(DeviceIoControl(device, IOCTL_HW_TPM_OS_INTEGRITY_CMD2, nullptr, 0, nullptr, 0,
                                &returned, nullptr))
        << std::hex << GetLastError();
    EXPECT_EQ(0u, returned);
    // Reading the state back from disk shows the one command run, so the request's effect was
    // saved.
    EXPECT_EQ(1u, card_model::firmware(saved_card().get()).os_integrity.cmd2_runs);

    unsigned char id[47] = {};
    EXPECT_TRUE(DeviceIoControl(device, IOCTL_HW_TPM_READ_DEVICE_ID_DATA, nullptr, 0, id, sizeof id,
                                &returned, nullptr));
    EXPECT_EQ(47u, returned);
    EXPECT_TRUE(CloseHandle(device));
}

TEST_F(Device, ShortBufferIsRefusedAndNothingIsCopied) {
    HANDLE device = open();
    ASSERT_NE(INVALID_HANDLE_VALUE, device);
    unsigned char buffer[1034];
    std::memset(buffer, 0xAA, sizeof buffer);
    DWORD returned = 99;
    // The input length is 1, and the request is refused.
    EXPECT_FALSE(DeviceIoControl(device, IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, buffer, 1,
                                 buffer, sizeof buffer, &returned, nullptr));
    // STATUS_BUFFER_TOO_SMALL (0xC0000023) as the program sees it.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0u, returned);
    // Both the first and the last byte still hold the 0xAA fill, so nothing was copied into the
    // output buffer.
    EXPECT_EQ(0xAA, buffer[0]);
    EXPECT_EQ(0xAA, buffer[1033]);
    CloseHandle(device);
}

TEST_F(Device, CardStatusReachesTheProgramUnchangedAndStateIsReloadedPerRequest) {
    HANDLE device = open();
    ASSERT_NE(INVALID_HANDLE_VALUE, device);
    // The state changes after the device was opened, so the failure below shows that the request
    // reloaded it.
    saved_card([](card_model::Firmware& fw) { fw.settings.os_mode = false; });
    unsigned char buffer[1035] = {0};
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(device, IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, buffer, 1,
                                 buffer, sizeof buffer, &returned, nullptr));
    // The card's own status reaches GetLastError as it is, without being mapped to a Win32 error
    // code.
    EXPECT_EQ(0xE0004B01u, GetLastError());
    CloseHandle(device);
}

// A value outside its field's range in the card's state is the driver's failure, as an unreadable
// state is, until the file is mended.
TEST_F(Device, CardStateWithAValueOutOfRangeFailsTheRequest) {
    HANDLE device = open();
    ASSERT_NE(INVALID_HANDLE_VALUE, device);
    const std::string users = pc.machine().card_dir() + "/users.json";
    std::ifstream in(users);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The pattern is exactly 10 characters, the length that replace swaps for the out-of-range
    // value.
    const size_t slot = saved.find("\"slot\": 0,");
    ASSERT_NE(std::string::npos, slot);
    std::ofstream(users) << std::string(saved).replace(slot, 10, "\"slot\": 65537,");
    unsigned char id[47] = {};
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(device, IOCTL_HW_TPM_READ_DEVICE_ID_DATA, nullptr, 0, id,
                                 sizeof id, &returned, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_IO_DEVICE), GetLastError());

    // With the original text restored, the next request reads the file again and succeeds.
    std::ofstream(users) << saved;
    EXPECT_TRUE(DeviceIoControl(device, IOCTL_HW_TPM_READ_DEVICE_ID_DATA, nullptr, 0, id, sizeof id,
                                &returned, nullptr));
    CloseHandle(device);
}

TEST_F(Device, OnlyTheDriversDeviceExists) {
    // Only hw_tpm_0 exists; the next name is not found.
    EXPECT_EQ(INVALID_HANDLE_VALUE, open("\\\\.\\hw_tpm_1"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // With the card taken out and the PC reapplied, the device that opened before now opens no
    // more.
    pc.config().card_installed = false;
    pc.apply();
    EXPECT_EQ(INVALID_HANDLE_VALUE, open());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    DWORD returned = 0;
    // A handle value that was never opened is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x7777), IOCTL_HW_TPM_OS_INTEGRITY_CMD2,
                                 nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// Returns -1 if the spawn fails, which the caller's ASSERT_GT catches.
pid_t spawn_requests(int count) {
    const std::string n = std::to_string(count);
    char* argv[] = {const_cast<char*>(CARD_REQUESTS), const_cast<char*>(n.c_str()), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, CARD_REQUESTS, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

TEST_F(Device, RequestsOfSeveralProcessesAtOnceLoseNothing) {
    constexpr int processes = 3;
    constexpr int each = 20;
    pid_t pids[processes];
    for (pid_t& pid : pids)
        pid = spawn_requests(each);
    for (pid_t pid : pids) {
        ASSERT_GT(pid, 0);
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Each of 3 processes sends 20 requests, so 60 runs must be saved if no update was lost.
    EXPECT_EQ(static_cast<uint32_t>(processes * each),
              card_model::firmware(saved_card().get()).os_integrity.cmd2_runs);
}

} // namespace
