// The Windows command channel against the card: stale frames, final class-5 statuses, failed
// frames and every time-out in virtual time.
#include "driver_fixture.hpp"

#include <ntddk.h>

#include <algorithm>
#include <thread>

#include "tavrel_ioctl.h"

using card_model::Access;
using card_model::TransactionFaults;

namespace {

constexpr uint16_t reg_status = 4;
constexpr uint16_t reg_fifo = 12;
constexpr uint16_t reg_28 = 28;
constexpr uint16_t reply_ack = 0x0201;

// Where the stale frame of an abandoned transaction was acknowledged: the register of the first
// reply acknowledgement written before the next command's first FIFO word.
long stale_ack_register(struct card* card) {
    for (const auto& a : card_model::register_log(card)) {
        if (a.kind != Access::write16)
            continue;
        if (a.offset == reg_fifo)
            return -1;
        if (a.value == reply_ack)
            return a.offset;
    }
    return -1;
}

} // namespace

class ChannelTest : public DriverTest {
protected:
    // A transaction that gives up on its frame, which the card then sends late.
    void leave_a_stale_frame() {
        TransactionFaults late;
        late.frame_delay_ms = 15000;
        card_model::queue_faults(card, late);
        ASSERT_EQ(control(IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM, {}, 0).status,
                  HW_TPM_ERROR_CHANNEL);
        vclock_advance_ns(10000 * VCLOCK_NS_PER_MS);
        card_model::clear_logs(card);
    }

    // With the clock held, a first request (the identification) sleeps waiting for the card,
    // and a second one waits in the device queue behind it.
    void queue_behind_a_sleeping_request(uint32_t code, std::vector<uint8_t> in, uint32_t out_len) {
        card_model::timing(card).reply_delay_ms = 50;
        vclock_hold(true);
        senders[0] =
            std::thread([this] { first = control(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47); });
        while (vclock_sleepers() == 0)
            std::this_thread::yield();
        senders[1] = std::thread([=] { second = control(code, in, out_len); });
        // Both senders wait for their requests, and the card-detect thread for its event.
        while (wdm_threads_blocked() < 3)
            std::this_thread::yield();
    }
    void join_senders() {
        for (std::thread& sender : senders)
            sender.join();
    }

    Reply first{}, second{};
    std::thread senders[2];
};

TEST_F(ChannelTest, StaleFrameIsAcknowledgedAtRegister28ByShortAndWriteTransactions) {
    start();
    leave_a_stale_frame();
    EXPECT_EQ(control(IOCTL_HW_TPM_OS_INTEGRITY_CMD2, {}, 0).status, 0u);
    EXPECT_EQ(stale_ack_register(card), reg_28);

    leave_a_stale_frame();
    EXPECT_EQ(
        control(IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, std::vector<uint8_t>(1035), 0).status,
        0u);
    EXPECT_EQ(stale_ack_register(card), reg_28);
}

TEST_F(ChannelTest, StaleFrameIsAcknowledgedAtTheStatusRegisterByReadTransactions) {
    start();
    leave_a_stale_frame();
    EXPECT_EQ(control(IOCTL_HW_TPM_MAINLOG_READ_RECORD, {}, 162).status, 0u);
    EXPECT_EQ(stale_ack_register(card), reg_status);
}

TEST_F(ChannelTest, IntermediateClassIsAFinalStatusOnWindows) {
    start();
    TransactionFaults intermediate;
    intermediate.intermediate_frames = 1;
    intermediate.intermediate_status = 0x1205;
    card_model::queue_faults(card, intermediate);
    EXPECT_EQ(control(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47).status, HW_TPM_ERROR_UNEXPECTED);
}

TEST_F(ChannelTest, FrameWithoutAStatusWordFailsTheTransaction) {
    start();
    TransactionFaults empty;
    empty.frame_header = 0x8000;
    card_model::queue_faults(card, empty);
    EXPECT_EQ(control(IOCTL_HW_TPM_TEST_HRNG, {0, 0, 0, 0}, 0).status, HW_TPM_ERROR_CHANNEL);
}

TEST_F(ChannelTest, WriteTransactionReportsTheSecondStatus) {
    start();
    TransactionFaults second;
    second.second_status = 0x0024;
    card_model::queue_faults(card, second);
    EXPECT_EQ(
        control(IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, std::vector<uint8_t>(1035), 0).status,
        HW_TPM_ERROR_BASE | 0x0024u);
}

TEST_F(ChannelTest, OverlongStreamIsAnOverrunThatStoresNothingPastTheBuffer) {
    start();
    TransactionFaults longer;
    longer.reply_length_delta = 4;
    card_model::queue_faults(card, longer);
    Reply r = control(IOCTL_HW_TPM_MAINLOG_READ_RECORD, {}, 162);
    EXPECT_EQ(r.status, HW_TPM_ERROR_CHANNEL);
    EXPECT_EQ(r.information, 0u);
    const auto lines = dbg_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "data overrun detected (command channel data receiving)."),
              1);
}

struct TimeOut {
    const char* name;
    void (*arrange)(struct card*);
    uint64_t at_least_ms;
    uint64_t at_most_ms;
    const char* line;
};

TEST_F(ChannelTest, EveryTimeOutEndsWithTheChannelErrorInVirtualTime) {
    const TimeOut cases[] = {
        {"transmit FIFO",
         [](struct card* c) { card_model::hardware_faults(c).tx_ready_stuck_clear = true; }, 1000,
         1100, "data transfer failed - FIFO timeout (command channel data transmitting)."},
        {"status frame",
         [](struct card* c) {
             TransactionFaults f;
             f.frame_never = true;
             card_model::queue_faults(c, f);
         },
         10000, 10100, nullptr},
        {"endless stream",
         [](struct card* c) {
             TransactionFaults f;
             f.endless_stream = true;
             card_model::queue_faults(c, f);
         },
         0, 10100, nullptr},
        {"receive FIFO never empty",
         [](struct card* c) { card_model::hardware_faults(c).rx_empty_stuck_clear = true; }, 0,
         10100, "receive FIFO does not drain (command channel flushing)."},
    };
    start();
    for (const TimeOut& c : cases) {
        SCOPED_TRACE(c.name);
        card_model::hardware_faults(card) = {};
        wdm_dbg_clear();
        c.arrange(card);
        const uint64_t before = vclock_now_ns();
        EXPECT_EQ(control(IOCTL_HW_TPM_MAINLOG_READ_RECORD, {}, 162).status, HW_TPM_ERROR_CHANNEL);
        const uint64_t spent_ms = (vclock_now_ns() - before) / VCLOCK_NS_PER_MS;
        EXPECT_GE(spent_ms, c.at_least_ms);
        EXPECT_LE(spent_ms, c.at_most_ms);
        if (c.line) {
            const auto lines = dbg_lines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], c.line);
        }
        card_model::hardware_faults(card) = {};
        vclock_advance_ns(20000 * VCLOCK_NS_PER_MS);
    }
}

TEST_F(ChannelTest, TwoRequestsQueuedTogetherBothRunInOrder) {
    start();
    queue_behind_a_sleeping_request(IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, {0, 0, 0, 0}, 2);
    for (int i = 0; i < 100; ++i) {
        while (vclock_sleepers() == 0 && card_model::transactions(card).size() < 2)
            std::this_thread::yield();
        vclock_advance_ns(100 * VCLOCK_NS_PER_MS);
        if (card_model::transactions(card).size() >= 2)
            break;
    }
    vclock_hold(false);
    join_senders();
    EXPECT_EQ(first.status, 0u);
    EXPECT_EQ(second.status, 0u);
    const auto& sent = card_model::transactions(card);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, 0x0900);
    EXPECT_EQ(sent[1].command, 0x0602);
}

// The driver sets no cancel routine and handles no cleanup: a handle closed while its request
// waits in the queue leaves the request to run, and the close reaches the driver after it.
TEST_F(ChannelTest, AHandleClosedWhileItsRequestWaitsStillGetsTheAnswer) {
    start();
    queue_behind_a_sleeping_request(IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, {0, 0, 0, 0}, 2);
    wdm_host_close(handle);
    handle = nullptr;
    vclock_hold(false);
    join_senders();
    EXPECT_EQ(first.status, 0u);
    EXPECT_EQ(second.status, 0u);
    EXPECT_EQ(second.information, 2u);
    EXPECT_EQ(card_model::transactions(card).size(), 2u);
}

TEST_F(ChannelTest, RequestsWaitingAtRemovalAreRefused) {
    start();
    queue_behind_a_sleeping_request(IOCTL_HW_TPM_OS_INTEGRITY_CMD3, {}, 0);
    std::thread removal([] { wdm_host_stop(); });
    // The card-detect thread has ended and the removal waits for the worker, which still
    // sleeps in the first request.
    while (wdm_threads_running() > 1 || wdm_threads_blocked() < 3)
        std::this_thread::yield();
    vclock_hold(false);
    join_senders();
    removal.join();
    EXPECT_EQ(second.status, 0xC0000056u);
    EXPECT_EQ(second.information, 0u);
    EXPECT_EQ(card_model::transactions(card).size(), 1u);
}
