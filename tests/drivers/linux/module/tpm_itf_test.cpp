// /dev/hw_tpm as a program uses it: the request codes, checked copies, refusals, exclusive open,
// and the files that outlive the card.
#include <algorithm>
#include <atomic>
#include <thread>

#include "module_fixture.hpp"

extern "C" {
#include "hw_tpm_ioctl.h"
#include "lsim/wait_host.h"
#include "tvrl_lpc_func.h"
}

namespace {

// The transaction log is cleared after loading, so `transactions()` counts only the card exchanges
// made by the test itself.
class TpmDevice : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(load(), 0);
        card_model::clear_logs(card_);
    }

    size_t transactions() { return card_model::transactions(card_).size(); }

    // Returns once another task sleeps in the kernel: the opener waiting for the device.
    static void await_sleeper() {
        // The test spins until the other thread is actually asleep in the kernel. This ensures
        // that checks made afterwards see an opener that is blocked, not one that has not started
        // yet.
        while (lsim_blocked_tasks() == 0)
            std::this_thread::yield();
    }
};

// Pairs a request macro from the header with the literal value it must expand to.
struct Code {
    unsigned int code;
    unsigned int value;
};

TEST(TpmRequestCodes, AreTheKernelEncodingOfTheTable) {
    const std::vector<Code> codes = {
        {HW_TPM_IOC_TEST_HRNG, 0xC0045400},
        {HW_TPM_IOC_READ_CUR_USERINFO_REC, 0x80925401},
        {HW_TPM_IOC_CHECK_AUTHENTICATED_USER_AUM, 0x00005402},
        {HW_TPM_IOC_GET_INTEGRITY_CONTROL_PARAMS, 0xC40B5403},
        {HW_TPM_IOC_SET_INTEGRITY_CONTROL_PARAMS, 0x440B5404},
        {HW_TPM_IOC_MAINLOG_SEEK_RECORD, 0xC0045405},
        {HW_TPM_IOC_MAINLOG_READ_RECORD, 0x80A25406},
        {HW_TPM_IOC_INTEGRITYLOG_SEEK_RECORD, 0x40045407},
        {HW_TPM_IOC_INTEGRITYLOG_READ_RECORD, 0x80065408},
        {HW_TPM_IOC_READ_USERDB_REC, 0xC0B65409},
        {HW_TPM_IOC_READ_REG_26, 0x8004540A},
        {HW_TPM_IOC_READ_REG_28, 0xC004540B},
        {HW_TPM_IOC_WRITE_REG_28, 0xC004540C},
        {HW_TPM_IOC_READ_IBUTTON_ID_SN, 0x8008540D},
        {HW_TPM_IOC_READ_IBUTTON_PAGE, 0xC022540E},
        {HW_TPM_IOC_WRITE_IBUTTON_PAGE, 0xC022540F},
        {HW_TPM_IOC_READ_HRNG_DATA, 0xC0055410},
        {HW_TPM_IOC_SET_OS_INTEGRITY_PARAMS, 0xC0085411},
        {HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS, 0xC00A5412},
        {HW_TPM_IOC_READ_DEVICE_ID_DATA, 0x802F5413},
    };
    // Each table index equals the request number in the low byte of its code. The failing index is
    // printed with the message.
    for (size_t nr = 0; nr < codes.size(); ++nr)
        EXPECT_EQ(codes[nr].code, codes[nr].value) << nr;
}

TEST_F(TpmDevice, UnknownTypeNumberOrSizeIsNotARequest) {
    OpenFile f("/dev/hw_tpm");
    ASSERT_EQ(f.result(), 0);
    UserBuf buf(2048);
    // Each code differs from a valid one in a single field: the type byte, the size of number 3
    // (twice), a number past the last one, or the direction and size of number 0. All of them give
    // -ENOTTY.
    for (unsigned int code : {0xC0045500u, 0xC0055403u, 0xC40A5403u, 0xC0045414u, 0x00005400u})
        EXPECT_EQ(f.ioctl(code, buf), -25) << std::hex << code;
    // Refused codes never reach the card.
    EXPECT_EQ(transactions(), 0u);
}

TEST_F(TpmDevice, BufferOutsideUserSpaceGivesEfaultWithNothingSent) {
    OpenFile f("/dev/hw_tpm");
    std::vector<uint8_t> kernel_side(2048);
    UserBuf small(3);
    uint16_t reg28 = card_ctrl_read16(card_, 28);
    // Every request that carries a buffer is tried with a host pointer outside user space and with
    // a 3-byte user buffer. The 3-byte buffer is smaller than every request's size.
    for (unsigned int nr = 0; nr < 20; ++nr) {
        if (nr == 2)
            continue; // carries no buffer
        for (unsigned long arg :
             {reinterpret_cast<unsigned long>(kernel_side.data()), small.arg()}) {
            unsigned int code = 0;
            // Picks the code whose low byte is `nr`. The `&& c` test keeps the zero placeholder at
            // index 2 from matching.
            for (unsigned int c : {0xC0045400u, 0x80925401u, 0u,          0xC40B5403u, 0x440B5404u,
                                   0xC0045405u, 0x80A25406u, 0x40045407u, 0x80065408u, 0xC0B65409u,
                                   0x8004540Au, 0xC004540Bu, 0xC004540Cu, 0x8008540Du, 0xC022540Eu,
                                   0xC022540Fu, 0xC0055410u, 0xC0085411u, 0xC00A5412u, 0x802F5413u})
                if ((c & 0xFF) == nr && c)
                    code = c;
            EXPECT_EQ(f.ioctl(code, arg), -14) << nr;
        }
    }
    EXPECT_EQ(transactions(), 0u);
    // Register 28 keeps its value, so the refused write request did not land.
    EXPECT_EQ(card_ctrl_read16(card_, 28), reg28);
}

// Each answer is compared with a direct call to the LPC function that reads the same card model.
TEST_F(TpmDevice, RequestsCarryTheCardsRecordsBothWays) {
    OpenFile f("/dev/hw_tpm");
    uint8_t expected[1100];

    UserBuf id(47);
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_READ_DEVICE_ID_DATA, id), 0);
    ASSERT_EQ(tvrl_lpc_read_device_id_data(expected), 0);
    EXPECT_EQ(id.bytes(0, 47), std::vector<uint8_t>(expected, expected + 47));

    UserBuf params(1035);
    // Byte 0 selects the record and is left unchanged. The answer follows from offset 1.
    params[0] = 255;
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_GET_INTEGRITY_CONTROL_PARAMS, params), 0);
    ASSERT_EQ(tvrl_lpc_get_integrity_control_params(255, expected), 0);
    EXPECT_EQ(params[0], 255);
    EXPECT_EQ(params.bytes(1, 1034), std::vector<uint8_t>(expected, expected + 1034));
    // Transactions 0 and 1 are the two device-ID reads, so entry 2 is the request sent for the
    // ioctl that asks for parameters.
    EXPECT_EQ(card_model::transactions(card_)[2].params, (std::vector<uint8_t>{'*', 0}));

    UserBuf userdb(182);
    userdb[0] = 1;
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_READ_USERDB_REC, userdb), 0);
    ASSERT_EQ(tvrl_lpc_read_userdb_rec(1, expected), 0);
    EXPECT_EQ(userdb[0], 1);
    // The user-database record is copied from offset 2, behind the index byte.
    EXPECT_EQ(userdb.bytes(2, 180), std::vector<uint8_t>(expected, expected + 180));

    UserBuf seek(4);
    seek[0] = 0;
    seek[2] = 2; // from the end
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_INTEGRITYLOG_SEEK_RECORD, seek), 0);
    int position = tvrl_lpc_integritylog_seek_record(0, 2);
    ASSERT_GE(position, 0);
    // The new position comes back little-endian in the first two bytes.
    EXPECT_EQ(seek[0] | seek[1] << 8, position);

    card_model::set_reg26(card_, 0xABCD);
    // The buffer starts out as 0xFF, so the result shows that all four bytes were written: the
    // 16-bit value low byte first, followed by two zeros.
    UserBuf reg(4, 0xFF);
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_READ_REG_26, reg), 0);
    EXPECT_EQ(reg.bytes(0, 4), (std::vector<uint8_t>{0xCD, 0xAB, 0, 0}));
    reg[0] = 0x34;
    reg[1] = 0x12;
    // The write request takes register 28's value from the first two bytes, low byte first.
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_WRITE_REG_28, reg), 0);
    EXPECT_EQ(card_ctrl_read16(card_, 28), 0x1234);
}

// A capacity with its top bit set would be negative as a signed return. Here it is copied back
// little-endian as data in bytes 0-3, and the call still returns 0.
TEST_F(TpmDevice, OsIntegrityAnswerWithItsTopBitSetIsNotAnError) {
    firmware().settings.os_integrity_capacity = 0x90000000u;
    OpenFile f("/dev/hw_tpm");
    UserBuf p(8);
    p[0] = 60; // period
    p[4] = 0;  // nothing reserved
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_SET_OS_INTEGRITY_PARAMS, p), 0);
    EXPECT_EQ(p.bytes(0, 8), (std::vector<uint8_t>{0, 0, 0, 0x90, 0, 0, 0, 0}));
}

// Byte 0 holds the entry count, and the request spans 2 plus 8 bytes per entry. A count of 65 is
// rejected before anything is copied or sent.
TEST_F(TpmDevice, OsIntegrityUpdateIsCheckedOverItsWholeLength) {
    OpenFile f("/dev/hw_tpm");
    UserBuf too_many(2 + 8 * 65);
    too_many[0] = 65;
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS, too_many), -1001);
    EXPECT_EQ(transactions(), 0u);

    UserBuf short_buf(10);
    short_buf[0] = 3; // 26 bytes announced, 10 reachable
    // The length is checked over the whole announced span, so the short buffer gives -EFAULT with
    // no transaction.
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS, short_buf), -14);
    EXPECT_EQ(transactions(), 0u);

    UserBuf full(2 + 8 * 64, 0x5A);
    full[0] = 64;
    full[1] = 0;
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS, full), 0);
    ASSERT_EQ(transactions(), 1u);
    // With 64 entries, the 512 bytes behind the header go to the card in a single transaction.
    EXPECT_EQ(card_model::transactions(card_)[0].data, std::vector<uint8_t>(512, 0x5A));

    UserBuf none(10);
    // An all-zero buffer announces zero entries and gives -EINVAL.
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS, none), -22);
}

TEST_F(TpmDevice, HrngRequestWritesBehindTheCountThroughCheckedCopies) {
    OpenFile f("/dev/hw_tpm");
    card_model::queue_hrng_words(card_, {0x1122, 0x3344});
    UserBuf req(7);
    req[0] = 3;
    ASSERT_EQ(f.ioctl(HW_TPM_IOC_READ_HRNG_DATA, req), 0);
    // The count sits in bytes 0-3 and the data starts at offset 4. The words are copied low byte
    // first, and an odd count takes only the low byte of the last word.
    EXPECT_EQ(req.bytes(4, 3), (std::vector<uint8_t>{0x22, 0x11, 0x44}));

    UserBuf beyond(8);
    beyond[0] = 10; // 14 bytes needed
    // A count of 10 needs 4 + 10 bytes, which is more than the 8 that are mapped.
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_READ_HRNG_DATA, beyond), -14);
    UserBuf huge(8);
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    // An all-ones count is refused as invalid instead of being copied.
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_READ_HRNG_DATA, huge), -22);
    UserBuf zero(5);
    // A zero count succeeds with nothing to copy.
    EXPECT_EQ(f.ioctl(HW_TPM_IOC_READ_HRNG_DATA, zero), 0);
}

TEST_F(TpmDevice, CompatRequestsAreServedTheSameWay) {
    OpenFile f("/dev/hw_tpm");
    UserBuf id(8);
    EXPECT_EQ(lsim_compat_ioctl(f.get(), HW_TPM_IOC_READ_IBUTTON_ID_SN, id.arg()),
              f.ioctl(HW_TPM_IOC_READ_IBUTTON_ID_SN, id));
    // Unknown codes get -ENOTTY on the compat path as well.
    EXPECT_EQ(lsim_compat_ioctl(f.get(), 0xC0045500, id.arg()), -25);
}

// Both threads share one open file. Each answer must arrive complete in its own buffer, with no
// request mixing or cutting short another's answer.
TEST_F(TpmDevice, ParallelRequestsOfOneFileEachGetTheirOwnAnswer) {
    OpenFile f("/dev/hw_tpm");
    uint8_t expected[47];
    ASSERT_EQ(tvrl_lpc_read_device_id_data(expected), 0);
    std::atomic<int> failures{0};
    auto worker = [&] {
        UserBuf id(47);
        for (int i = 0; i < 20; ++i) {
            std::fill(id.data(), id.data() + 47, 0);
            if (f.ioctl(HW_TPM_IOC_READ_DEVICE_ID_DATA, id) != 0 ||
                id.bytes(0, 47) != std::vector<uint8_t>(expected, expected + 47))
                ++failures;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(TpmDevice, SecondOpenerIsRefusedWithoutWaitingOrWaitsForTheRelease) {
    auto first = std::make_unique<OpenFile>("/dev/hw_tpm");
    ASSERT_EQ(first->result(), 0);
    // The device is held exclusively: a non-blocking second open fails at once with -EAGAIN.
    EXPECT_EQ(OpenFile("/dev/hw_tpm", O_NONBLOCK).result(), -11);

    // The value 1 marks that `lsim_open` has not returned yet.
    std::atomic<int> result{1};
    std::thread waiter([&] {
        file* f = nullptr;
        result = lsim_open("/dev/hw_tpm", 0, &f);
        if (result == 0)
            lsim_close(f);
    });
    await_sleeper();
    EXPECT_EQ(result, 1) << "the second opener must wait";
    // Closing the first file must wake the sleeping opener, which then succeeds.
    first.reset();
    waiter.join();
    EXPECT_EQ(result, 0);
}

TEST_F(TpmDevice, SignalEndsTheWaitForTheDevice) {
    OpenFile first("/dev/hw_tpm");
    std::atomic<int> result{1};
    std::atomic<task_struct*> task{nullptr};
    std::thread waiter([&] {
        task = lsim_current();
        file* f = nullptr;
        result = lsim_open("/dev/hw_tpm", 0, &f);
    });
    await_sleeper();
    EXPECT_EQ(result, 1);
    // A pending signal ends the sleep with -ERESTARTSYS while the first file is still open.
    lsim_set_task_signal_pending(task, 1);
    waiter.join();
    EXPECT_EQ(result, -512);
}

TEST_F(TpmDevice, OtherMinorsAndOpenFilesWithoutACardAreRefused) {
    OpenFile kept("/dev/hw_tpm");
    OpenFile rng("/dev/hw_tpm_rng");
    ASSERT_EQ(kept.result(), 0);
    // Files opened before the unload stay usable as handles, but every call on them, on either
    // minor, gives -ENODEV.
    unload();
    UserBuf buf(64);
    EXPECT_EQ(kept.ioctl(HW_TPM_IOC_READ_DEVICE_ID_DATA, buf), -19);
    EXPECT_EQ(rng.read(buf, 4), -19);
    EXPECT_EQ(rng.ioctl(HW_TPM_IOC_TEST_HRNG, buf), -19);
    // After the unload the node itself is gone, so a new open gives -ENOENT.
    EXPECT_EQ(OpenFile("/dev/hw_tpm").result(), -2);
}

TEST_F(TpmDevice, OwnershipFromBeforeARemoveIsNotGivenToTheNextCard) {
    auto old = std::make_unique<OpenFile>("/dev/hw_tpm");
    ASSERT_EQ(old->result(), 0);
    unload();
    ASSERT_EQ(load(), 0);
    OpenFile owner("/dev/hw_tpm", O_NONBLOCK);
    ASSERT_EQ(owner.result(), 0);
    // Closing a file left over from the removed card must not release the new owner's hold, so
    // another non-blocking open is still refused.
    old.reset();
    EXPECT_EQ(OpenFile("/dev/hw_tpm", O_NONBLOCK).result(), -11);
}

} // namespace
