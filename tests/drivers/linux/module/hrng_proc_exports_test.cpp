// /dev/hw_tpm_rng, /proc/hw_tpm and the exported functions over the card model.
#include <atomic>
#include <cstring>
#include <thread>

#include "module_fixture.hpp"

extern "C" {
#include "hw_tpm_exports.h"
#include "hw_tpm_ioctl.h"
}

namespace {

// Each test starts with the module loaded and the printk log cleared, so it sees only its own
// lines.
class Interfaces : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(load(), 0);
        lsim_printk_clear();
    }

    // Reads in 100-byte pieces until a read returns 0 or less, so the proc text must come out
    // whole across many small reads.
    std::string read_proc() {
        OpenFile f("/proc/hw_tpm");
        EXPECT_EQ(f.result(), 0);
        UserBuf buf(4096);
        std::string text;
        for (;;) {
            ssize_t n = lsim_read(f.get(), buf.user(), 100);
            EXPECT_GE(n, 0);
            if (n <= 0)
                break;
            text.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
        }
        return text;
    }
};

// Three bytes take two words, low byte first: 0x22, 0x11 from the first and 0x44 from the second.
// The 0x33 is dropped, so the next read starts at the third word, with 0x66, 0x55.
TEST_F(Interfaces, ThreeBytesUseTwoWordsAndNothingIsKeptForTheNextRead) {
    card_model::queue_hrng_words(card_, {0x1122, 0x3344, 0x5566});
    OpenFile rng("/dev/hw_tpm_rng");
    UserBuf buf(8);
    EXPECT_EQ(rng.read(buf, 3), 3);
    EXPECT_EQ(buf.bytes(0, 3), (std::vector<uint8_t>{0x22, 0x11, 0x44}));
    EXPECT_EQ(rng.get()->f_pos, 3);
    EXPECT_EQ(rng.read(buf, 2), 2);
    EXPECT_EQ(buf.bytes(0, 2), (std::vector<uint8_t>{0x66, 0x55}));
}

// A zero-length read returns 0 even with no buffer. Two bytes into a null pointer or a kernel-side
// pointer give -14 (EFAULT), since only the copy to user space fails.
TEST_F(Interfaces, RngDeviceReadJudgesItsBufferByTheCopiesOnly) {
    card_model::queue_hrng_words(card_, {0x1122});
    OpenFile rng("/dev/hw_tpm_rng");
    EXPECT_EQ(lsim_read(rng.get(), nullptr, 0), 0);
    EXPECT_EQ(lsim_read(rng.get(), nullptr, 2), -14);
    std::vector<uint8_t> outside(2);
    EXPECT_EQ(lsim_read(rng.get(), outside.data(), 2), -14);
    // The exported readers refuse a missing buffer before anything else.
    EXPECT_EQ(hw_tpm_read_hrng_data(nullptr, 0), -22);
    EXPECT_EQ(hw_tpm_read_hrng_data_usr(nullptr, 2), -22);
}

// The read gives -5 after at least 12 virtual seconds and one log line. The next read succeeds
// once the stall is lifted, so the failed read released the lock.
TEST_F(Interfaces, StalledGeneratorGivesEioAfterTwelveSecondsAndFreesTheLock) {
    card_model::hardware_faults(card_).hrng_stall_until_ns = UINT64_MAX;
    OpenFile rng("/dev/hw_tpm_rng");
    UserBuf buf(4);
    uint64_t start = vclock_now_ns();
    EXPECT_EQ(rng.read(buf, 4), -5);
    EXPECT_GE(vclock_now_ns() - start, 12000 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"3 tvrl_tpm: timeout reading HRNG."});
    card_model::hardware_faults(card_).hrng_stall_until_ns = 0;
    EXPECT_EQ(rng.read(buf, 4), 4);
}

// With the clock held and the generator stalled, the holder keeps the lock while it sleeps in its
// poll. Once vclock_sleepers shows it asleep, a second reader with a signal pending returns -4
// instead of waiting. Lifting the stall and advancing 1 ms lets the holder finish with its 2
// bytes.
TEST_F(Interfaces, ReaderWaitingForTheLockGivesUpOnASignal) {
    card_model::hardware_faults(card_).hrng_stall_until_ns = UINT64_MAX;
    vclock_hold(true);
    std::atomic<ssize_t> first{1};
    uint8_t a[2], b[2];
    std::thread holder([&] { first = hw_tpm_read_hrng_data(a, 2); });
    while (vclock_sleepers() == 0)
        std::this_thread::yield(); // the first reader holds the lock and polls
    lsim_set_signal_pending(1);
    EXPECT_EQ(hw_tpm_read_hrng_data(b, 2), -4);
    lsim_set_signal_pending(0);
    card_model::hardware_faults(card_).hrng_stall_until_ns = 0;
    vclock_advance_ns(VCLOCK_NS_PER_MS);
    holder.join();
    vclock_hold(false);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(hw_tpm_read_hrng_data(b, 2), 2);
}

// The self-test works through both ioctl and compat_ioctl and sends parameters 'K', 0; any other
// command gives -25 (ENOTTY), and a non-user argument gives -14.
TEST_F(Interfaces, RngDeviceAnswersOnlyTheSelfTest) {
    OpenFile rng("/dev/hw_tpm_rng");
    UserBuf mode(4);
    mode[0] = 1;
    EXPECT_EQ(rng.ioctl(HW_TPM_IOC_TEST_HRNG, mode), 0);
    EXPECT_EQ(card_model::transactions(card_).back().params, (std::vector<uint8_t>{'K', 0}));
    EXPECT_EQ(lsim_compat_ioctl(rng.get(), HW_TPM_IOC_TEST_HRNG, mode.arg()), 0);
    EXPECT_EQ(rng.ioctl(HW_TPM_IOC_READ_DEVICE_ID_DATA, mode), -25);
    std::vector<uint8_t> outside(4);
    EXPECT_EQ(rng.ioctl(HW_TPM_IOC_TEST_HRNG, reinterpret_cast<unsigned long>(outside.data())),
              -14);
}

// Copies at most the field's size and leaves the rest zero, so a string as long as the field has
// no NUL.
card_model::Text text(const std::string& s) {
    card_model::Text t{};
    std::memcpy(t.data(), s.data(), std::min(s.size(), t.size()));
    return t;
}

// The expected output is a header row, then one "name,value" line per field. The eight ID bytes
// print as uppercase hex, the unterminated 32-character last name prints whole and no further,
// 65535 prints in full, and the flags print as ON or OFF.
TEST_F(Interfaces, ProcShowsTheCurrentUserLineByLine) {
    auto& fw = firmware();
    card_model::UserRecord& u = fw.users[5];
    u.aum_id = {0x01, 0x02, 0x03, 0x04, 0xA5, 0xB6, 0xC7, 0xD8};
    u.names.last = text(std::string(32, 'L')); // fills the field: no NUL
    u.names.first = text("Ivan");
    u.names.father = text("Petrovich");
    u.names.login = text("ivan");
    fw.current.slot = 5;
    fw.current.aum_type = 0xDEAF;
    fw.current.successful_logons = 7;
    fw.current.failed_logons = 65535;
    fw.current.blocked = false;
    fw.current.administrator = true;
    fw.current.manual_password_change = false;
    fw.current.autologon = true;
    EXPECT_EQ(read_proc(), "Field name,Field value\n"
                           "ID SN,01020304A5B6C7D8\n"
                           "User last name," +
                               std::string(32, 'L') +
                               "\n"
                               "User first name,Ivan\n"
                               "User fathers name,Petrovich\n"
                               "User login,ivan\n"
                               "AUM type,User/Administrator\n"
                               "Success logons count,7\n"
                               "Failed logons count,65535\n"
                               "Blocked account flag,OFF\n"
                               "Administrator account flag,ON\n"
                               "Manual password change enable flag,OFF\n"
                               "Autologon enabled flag,ON\n");
}

// 0xBEEF and 0xDEAF have names, and any other value, here 0 and 0xFFFF, reads as Unknown.
TEST_F(Interfaces, ProcNamesTheAumType) {
    firmware().current.slot = 1;
    for (auto [type, name] :
         std::vector<std::pair<uint16_t, std::string>>{{0xBEEF, "User"},
                                                       {0xDEAF, "User/Administrator"},
                                                       {0, "Unknown"},
                                                       {0xFFFF, "Unknown"}}) {
        firmware().current.aum_type = type;
        EXPECT_NE(read_proc().find("\nAUM type," + name + "\n"), std::string::npos) << name;
    }
}

// With no current slot, the whole file is "DEVICE ERROR" with no newline.
TEST_F(Interfaces, ProcReadsDeviceErrorWhileNobodyIsAuthenticated) {
    firmware().current.slot.reset();
    EXPECT_EQ(read_proc(), "DEVICE ERROR");
}

// Opening the proc file for writing gives -13 (EACCES).
TEST_F(Interfaces, ProcRefusesWriters) {
    file* f = nullptr;
    EXPECT_EQ(lsim_open("/proc/hw_tpm", O_WRONLY, &f), -13);
}

// All four exported symbols resolve while the card is bound. 0xBEEF, 0xCAFE come out as EF BE FE
// CA. A null buffer gives -22, a zero length gives 0, and the user-space variant refuses a kernel
// pointer with -14.
TEST_F(Interfaces, ExportedFunctionsServeOtherModulesWhileACardIsBound) {
    EXPECT_NE(lsim_find_symbol("hw_tpm_read_hrng_data"), nullptr);
    EXPECT_NE(lsim_find_symbol("hw_tpm_read_hrng_data_usr"), nullptr);
    EXPECT_NE(lsim_find_symbol("hw_tpm_set_os_integrity_params"), nullptr);
    EXPECT_NE(lsim_find_symbol("hw_tpm_update_os_integrity_params"), nullptr);

    card_model::queue_hrng_words(card_, {0xBEEF, 0xCAFE});
    uint8_t bytes[4] = {};
    EXPECT_EQ(hw_tpm_read_hrng_data(bytes, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
              (std::vector<uint8_t>{0xEF, 0xBE, 0xFE, 0xCA}));
    EXPECT_EQ(hw_tpm_read_hrng_data(nullptr, 4), -22);
    EXPECT_EQ(hw_tpm_read_hrng_data(bytes, 0), 0);
    UserBuf user(4);
    EXPECT_EQ(hw_tpm_read_hrng_data_usr(user.user(), 4), 4);
    std::vector<uint8_t> kernel_side(4);
    EXPECT_EQ(hw_tpm_read_hrng_data_usr(kernel_side.data(), 4), -14);

    // The capacity comes back through all 32 bits unchanged.
    firmware().settings.os_integrity_capacity = 0xFFFFFFF0u;
    uint32_t answer = 0;
    EXPECT_EQ(hw_tpm_set_os_integrity_params(60, 0, &answer), 0);
    EXPECT_EQ(answer, 0xFFFFFFF0u);
    uint8_t entries[65 * 8] = {};
    // 65 entries are refused and 64 accepted; 0x10001 is refused too, so the count is not cut to
    // 16 bits before the check.
    EXPECT_EQ(hw_tpm_update_os_integrity_params(65, entries), -1001);
    EXPECT_EQ(hw_tpm_update_os_integrity_params(0x10001, entries), -1001);
    EXPECT_EQ(hw_tpm_update_os_integrity_params(64, entries), 0);
}

// After unload, each exported function returns -19 (ENODEV).
TEST_F(Interfaces, ExportedFunctionsRefuseWithoutACard) {
    unload();
    uint8_t bytes[4];
    uint32_t answer;
    EXPECT_EQ(hw_tpm_read_hrng_data(bytes, 4), -19);
    UserBuf user(4);
    EXPECT_EQ(hw_tpm_read_hrng_data_usr(user.user(), 4), -19);
    EXPECT_EQ(hw_tpm_set_os_integrity_params(60, 0, &answer), -19);
    EXPECT_EQ(hw_tpm_update_os_integrity_params(1, bytes), -19);
}

} // namespace
