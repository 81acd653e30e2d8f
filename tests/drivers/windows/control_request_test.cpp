// Control requests of the tavrel device end to end: gateway, queue, worker, channel and card.
#include "driver_fixture.hpp"

#include <ntddk.h>

#include <algorithm>
#include <cstring>

#include "tavrel_ioctl.h"

using card_model::TransactionFaults;

namespace {

// STATUS_BUFFER_TOO_SMALL and STATUS_NOT_SUPPORTED as raw NTSTATUS numbers, compared against the
// unsigned status a Reply carries.
constexpr uint32_t buffer_too_small = 0xC0000023u;
constexpr uint32_t not_supported = 0xC00000BBu;

// Smallest input and output lengths one request code accepts; a zero means that direction has no
// minimum to probe.
struct Sizes {
    uint32_t code;
    uint32_t in_min;
    uint32_t out_min;
};

// The codes absent here, such as the route test, the AUM check and the OS-integrity commands, take
// no buffer with a minimum, or are checked by their own test.
const Sizes sizes[] = {
    {IOCTL_HW_TPM_TEST_HRNG, 4, 0},
    {IOCTL_HW_TPM_READ_CUR_USERINFO_REC, 0, 146},
    {IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, 1, 1035},
    {IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, 1035, 0},
    {IOCTL_HW_TPM_MAINLOG_SEEK_RECORD, 4, 2},
    {IOCTL_HW_TPM_MAINLOG_READ_RECORD, 0, 162},
    {IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, 4, 2},
    {IOCTL_HW_TPM_INTEGRITYLOG_READ_RECORD, 0, 6},
    {IOCTL_HW_TPM_READ_USERDB_REC, 2, 182},
    {IOCTL_HW_TPM_SET_OS_INTEGRITY_PARAMS, 8, 4},
    {IOCTL_HW_TPM_READ_IBUTTON_ID_SN, 0, 8},
    {IOCTL_HW_TPM_READ_IBUTTON_PAGE, 2, 34},
    {IOCTL_HW_TPM_WRITE_IBUTTON_PAGE, 34, 0},
    {IOCTL_HW_TPM_READ_HRNG_DATA, 4, 4},
    {IOCTL_HW_TPM_READ_REG_26, 0, 4},
    {IOCTL_HW_TPM_READ_REG_28, 0, 4},
    {IOCTL_HW_TPM_WRITE_REG_28, 4, 0},
    {IOCTL_HW_TPM_READ_DEVICE_ID_DATA, 0, 47},
};

// A request with a valid input: the minimum input, zero bytes but a sensible count or origin.
std::vector<uint8_t> input_of(uint32_t code, uint32_t len) {
    // Zeros are valid for every listed request except the HRNG read, whose count 0 is refused as
    // not supported. A count of 1 needs 4 + 1 = 5 output bytes, which is exactly out_min + 1 in
    // the size test. The len >= 4 guard leaves a three-byte short input all zero.
    std::vector<uint8_t> in(len, 0);
    if (code == IOCTL_HW_TPM_READ_HRNG_DATA && len >= 4)
        in[0] = 1;
    return in;
}

// A request's lengths and the card statuses the driver hands back as HW_TPM_ERROR_BASE | status
// instead of turning them into HW_TPM_ERROR_UNEXPECTED.
struct Passing {
    uint32_t code;
    uint32_t in_len;
    uint32_t out_len;
    std::vector<uint16_t> passed;
};

// Built on the first call and kept for the rest of the run.
const std::vector<Passing>& passing() {
    static const std::vector<Passing> table = {
        {IOCTL_HW_TPM_TEST_COMMAND_ROUTE, 0, 0, {0x000E, 0x120E}},
        {IOCTL_HW_TPM_TEST_HRNG, 4, 0, {0x0008, 0x3308, 0x000A, 0x770A, 0x000E}},
        {IOCTL_HW_TPM_READ_CUR_USERINFO_REC, 0, 146, {0x0001, 0x4B01, 0x0008, 0x1108, 0x000E}},
        {IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM,
         0,
         0,
         {0x0001, 0x0003, 0x0006, 0x0008, 0x000E, 0x001C, 0x0112, 0x0212, 0x0312, 0x0412, 0x0512,
          0x191C, 0x2A1C, 0x4B1C}},
        {IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS,
         1,
         1035,
         {0x0001, 0x0006, 0x0007, 0x000A, 0x000E, 0x2A01, 0x4B01}},
        {IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS,
         1035,
         0,
         {0x0001, 0x0006, 0x0007, 0x0008, 0x000A, 0x000E, 0x0021, 0x0022, 0x0023, 0x0024, 0x2A01,
          0x4B01}},
        {IOCTL_HW_TPM_MAINLOG_SEEK_RECORD, 4, 2, {0x0001, 0x000E}},
        {IOCTL_HW_TPM_MAINLOG_READ_RECORD, 0, 162, {0x0001, 0x000E, 0x000F}},
        {IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, 4, 2, {0x0001, 0x000E}},
        {IOCTL_HW_TPM_INTEGRITYLOG_READ_RECORD, 0, 6, {0x0001, 0x000E, 0x000F}},
        {IOCTL_HW_TPM_READ_USERDB_REC, 2, 182, {0x0001, 0x0007, 0x000A, 0x000E, 0x4B01}},
        {IOCTL_HW_TPM_SET_OS_INTEGRITY_PARAMS, 8, 4, {0x0001, 0x000A, 0x000C, 0x000E}},
        {IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS,
         2,
         0,
         {0x0001, 0x0004, 0x0006, 0x000E, 0x0021, 0x0022, 0x0023, 0x0024}},
        {IOCTL_HW_TPM_OS_INTEGRITY_CMD2, 0, 0, {0x0001, 0x0007, 0x000E}},
        {IOCTL_HW_TPM_OS_INTEGRITY_CMD3, 0, 0, {0x0001, 0x0007, 0x000E, 0x0014}},
        {IOCTL_HW_TPM_READ_IBUTTON_ID_SN,
         0,
         8,
         {0x0001, 0x000E, 0x0112, 0x0212, 0x0312, 0x0412, 0x0512}},
        {IOCTL_HW_TPM_READ_IBUTTON_PAGE,
         2,
         34,
         {0x0001, 0x0003, 0x0006, 0x0008, 0x000E, 0x001C, 0x0112, 0x0212, 0x0312, 0x0412, 0x0512,
          0x2A1C, 0x4B1C, 0x611C}},
        {IOCTL_HW_TPM_WRITE_IBUTTON_PAGE,
         34,
         0,
         {0x0001, 0x0003, 0x0006, 0x0008, 0x000E, 0x001C, 0x0112, 0x0212, 0x0312, 0x0412, 0x0512,
          0x2A1C, 0x4B1C, 0x611C}},
        {IOCTL_HW_TPM_READ_DEVICE_ID_DATA, 0, 47, {0x000E}},
    };
    return table;
}

bool listed(const Passing& p, uint16_t status) {
    for (uint16_t s : p.passed)
        if (s == status)
            return true;
    return false;
}

// Only the status is set, so the next transaction runs normally but the card answers with this
// status.
TransactionFaults status_fault(uint16_t status) {
    TransactionFaults f;
    f.status = status;
    return f;
}

} // namespace

TEST_F(DriverTest, EachRequestRefusesBuffersBelowItsMinimum) {
    start();
    for (const Sizes& s : sizes) {
        SCOPED_TRACE(s.code);
        // Skipped for a zero minimum, where in_min - 1 would wrap to 0xFFFFFFFF.
        if (s.in_min) {
            Reply r = control(s.code, input_of(s.code, s.in_min - 1), s.out_min);
            EXPECT_EQ(r.status, buffer_too_small);
            // A refusal hands back no bytes.
            EXPECT_EQ(r.information, 0u);
        }
        if (s.out_min) {
            Reply r = control(s.code, input_of(s.code, s.in_min), s.out_min - 1);
            EXPECT_EQ(r.status, buffer_too_small);
        }
        // One byte more than the minimum must pass the size check; the status may be anything
        // else, since the card is not arranged here.
        Reply ok = control(s.code, input_of(s.code, s.in_min), s.out_min + 1);
        EXPECT_NE(ok.status, buffer_too_small);
    }
    // Shows the valid-sized requests reached the card, so not everything was refused before the
    // channel.
    EXPECT_TRUE(card_model::transactions(card).size() > 0);
}

// A longer output is accepted; a success returns exactly the request's own byte count.
TEST_F(DriverTest, EachRequestReturnsItsByteCountOnSuccess) {
    // info is the Information value a success must report, whatever the output buffer's size.
    struct Count {
        uint32_t code;
        std::vector<uint8_t> in;
        uint32_t info;
    };
    // The HRNG read asks for 5 bytes, so it reports 4 + 5 = 9: the count field followed by the
    // data.
    const Count counts[] = {
        {IOCTL_HW_TPM_TEST_COMMAND_ROUTE, {}, 0},
        {IOCTL_HW_TPM_TEST_HRNG, {1, 0, 0, 0}, 0},
        {IOCTL_HW_TPM_READ_CUR_USERINFO_REC, {}, 146},
        {IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM, {}, 0},
        {IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, {0}, 1035},
        {IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, std::vector<uint8_t>(1035), 0},
        {IOCTL_HW_TPM_MAINLOG_SEEK_RECORD, {0, 0, 0, 0}, 2},
        {IOCTL_HW_TPM_MAINLOG_READ_RECORD, {}, 162},
        {IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, {0, 0, 0, 0}, 2},
        {IOCTL_HW_TPM_INTEGRITYLOG_READ_RECORD, {}, 6},
        {IOCTL_HW_TPM_READ_USERDB_REC, {0, 0}, 182},
        {IOCTL_HW_TPM_SET_OS_INTEGRITY_PARAMS, {60, 0, 0, 0, 0, 0, 0, 0}, 4},
        {IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, std::vector<uint8_t>(2 + 8), 0},
        {IOCTL_HW_TPM_OS_INTEGRITY_CMD2, {}, 0},
        {IOCTL_HW_TPM_OS_INTEGRITY_CMD3, {}, 0},
        {IOCTL_HW_TPM_READ_IBUTTON_ID_SN, {}, 8},
        {IOCTL_HW_TPM_READ_IBUTTON_PAGE, {0, 0}, 34},
        {IOCTL_HW_TPM_WRITE_IBUTTON_PAGE, std::vector<uint8_t>(34), 0},
        {IOCTL_HW_TPM_READ_HRNG_DATA, {5, 0, 0, 0}, 9},
        {IOCTL_HW_TPM_READ_REG_26, {}, 4},
        {IOCTL_HW_TPM_READ_REG_28, {}, 4},
        {IOCTL_HW_TPM_WRITE_REG_28, {0, 0, 0, 0}, 0},
        {IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47},
    };
    start();
    for (const Count& c : counts) {
        // Traced in hex so a failing code can be matched against its control code.
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The AUM check wants the attached AUM; the iButton requests, from here on, an iButton.
        if (c.code == IOCTL_HW_TPM_READ_IBUTTON_ID_SN)
            card_model::firmware(card).ibutton.medium = card_model::Medium::other;
        // Always at least 3 bytes more than needed, e.g. 0 gives 7 and 146 gives 149, so a count
        // equal to the buffer size would fail the check.
        const uint32_t out_len = std::max<uint32_t>(c.info, 4) + 3;
        Reply r = control(c.code, c.in, out_len);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.information, c.info);
    }
}

// Status 0x0100 is a success by class, but no data stream follows a status other than 0: the
// record handed back holds zeros, never what the buffer held before.
TEST_F(DriverTest, CurrentUserSuccessByClassWithoutDataReturnsZeros) {
    start();
    card_model::queue_faults(card, status_fault(0x0100));
    Reply r = control(IOCTL_HW_TPM_READ_CUR_USERINFO_REC, {}, 146);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.information, 146u);
    // Untouched output reads as 0xEE bytes in other tests, so all zeros here were written by the
    // driver.
    EXPECT_EQ(r.out, std::vector<uint8_t>(146, 0));
}

// 1034 is one byte short of 1035; no transaction shows the check comes before the channel.
TEST_F(DriverTest, ListReadWithOneByteInputAndShortOutputIsRefused) {
    start();
    Reply r = control(IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, {0}, 1034);
    EXPECT_EQ(r.status, buffer_too_small);
    EXPECT_TRUE(card_model::transactions(card).empty());
}

TEST_F(DriverTest, UnknownCodesAreNotSupported) {
    start();
    // The first has an unused function number in the driver's own code space; the second has a
    // different device type with function 0x800, buffered method and any access.
    EXPECT_EQ(control(HW_TPM_CTL_CODE(0x817), {}, 64).status, not_supported);
    EXPECT_EQ(control(CTL_CODE(0x8003, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS), {}, 0).status,
              not_supported);
}

// For each request, every listed status comes back as HW_TPM_ERROR_BASE | status with no bytes,
// and four probe statuses not listed must become HW_TPM_ERROR_UNEXPECTED.
TEST_F(DriverTest, ListedStatusesArePassedOnAndOthersBecomeUnexpected) {
    start();
    for (const Passing& p : passing()) {
        for (uint16_t status : p.passed) {
            SCOPED_TRACE(testing::Message() << std::hex << p.code << " status " << status);
            card_model::queue_faults(card, status_fault(status));
            Reply r = control(p.code, input_of(p.code, p.in_len), p.out_len);
            EXPECT_EQ(r.status, HW_TPM_ERROR_BASE | status);
            EXPECT_EQ(r.information, 0u);
        }
        for (uint16_t status : {0x0099, 0x4B0E, 0x0014, 0x0002}) {
            // These three requests pass statuses by class, so any probe whose low byte is 0x0E is
            // skipped, e.g. 0x4B0E & 0xFF == 0x0E.
            const bool by_class_route = p.code == IOCTL_HW_TPM_TEST_COMMAND_ROUTE ||
                                        p.code == IOCTL_HW_TPM_TEST_HRNG ||
                                        p.code == IOCTL_HW_TPM_READ_CUR_USERINFO_REC;
            if (listed(p, status) || (by_class_route && (status & 0xFF) == 0x0E))
                continue;
            SCOPED_TRACE(testing::Message() << std::hex << p.code << " status " << status);
            card_model::queue_faults(card, status_fault(status));
            EXPECT_EQ(control(p.code, input_of(p.code, p.in_len), p.out_len).status,
                      HW_TPM_ERROR_UNEXPECTED);
        }
    }
}

TEST_F(DriverTest, DeviceErrorIsUnexpectedForTheListReadAndPassedOnForTheWrite) {
    start();
    card_model::queue_faults(card, status_fault(0x0008));
    EXPECT_EQ(control(IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, {0}, 1035).status,
              HW_TPM_ERROR_UNEXPECTED);
    card_model::queue_faults(card, status_fault(0x0008));
    EXPECT_EQ(
        control(IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, std::vector<uint8_t>(1035), 0).status,
        HW_TPM_ERROR_UNEXPECTED);
}

// frame_never leaves the status frame unsent; the channel gives up after at least 10 s of virtual
// time and leaves the output untouched.
TEST_F(DriverTest, ChannelTimeOutGivesTheChannelError) {
    start();
    TransactionFaults never;
    never.frame_never = true;
    card_model::queue_faults(card, never);
    const uint64_t before = vclock_now_ns();
    Reply r = control(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47);
    EXPECT_EQ(r.status, HW_TPM_ERROR_CHANNEL);
    EXPECT_EQ(r.information, 0u);
    EXPECT_GE(vclock_now_ns() - before, 10000 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(r.out, std::vector<uint8_t>(47, 0xEE));
}

// A reply one byte shorter than expected counts as unexpected, not as a channel error.
TEST_F(DriverTest, ShortReplyIsUnexpectedAndReturnsNoBytes) {
    start();
    TransactionFaults shorter;
    shorter.reply_length_delta = -1;
    card_model::queue_faults(card, shorter);
    Reply r = control(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47);
    EXPECT_EQ(r.status, HW_TPM_ERROR_UNEXPECTED);
    EXPECT_EQ(r.information, 0u);
}

// The stream ends after stops_after, so no partial record is copied out.
TEST_F(DriverTest, StreamThatStopsEarlyReturnsNoBytes) {
    start();
    TransactionFaults stops;
    stops.stream_stops_after = 1;
    card_model::queue_faults(card, stops);
    Reply r = control(IOCTL_HW_TPM_MAINLOG_READ_RECORD, {}, 162);
    EXPECT_EQ(r.status, HW_TPM_ERROR_CHANNEL);
    EXPECT_EQ(r.information, 0u);
    EXPECT_EQ(r.out, std::vector<uint8_t>(162, 0xEE));
}

// The 3 in byte 2 is the origin; it is refused before any transaction is sent.
TEST_F(DriverTest, SeekWithOriginAboveTwoSendsNothing) {
    start();
    Reply r = control(IOCTL_HW_TPM_MAINLOG_SEEK_RECORD, {0, 0, 3, 0}, 2);
    EXPECT_EQ(r.status, HW_TPM_ERROR_INVALID_PARAM);
    EXPECT_TRUE(card_model::transactions(card).empty());
}

// The four input bytes go to the card unchanged as command 0x0602's parameters, and the two-byte
// position comes back.
TEST_F(DriverTest, SeekSendsItsFourBytesAndReturnsThePosition) {
    start();
    Reply r = control(IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, {0, 0, 0, 0}, 2);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(r.information, 2u);
    const auto& sent = card_model::transactions(card).back();
    EXPECT_EQ(sent.command, 0x0602);
    EXPECT_EQ(sent.params, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The words give bytes low first: 0x2211 yields 0x11, 0x22 and 0x4433 yields 0x33, with 0x44
// dropped. Three bytes take (3 + 1) / 2 = 2 words, so 0x6655 is never read. The output is the
// count in four bytes, then the data, 4 + 3 = 7.
TEST_F(DriverTest, HrngDataOfThreeBytesTakesTwoWords) {
    start();
    card_model::queue_hrng_words(card, {0x2211, 0x4433, 0x6655});
    Reply r = control(IOCTL_HW_TPM_READ_HRNG_DATA, {3, 0, 0, 0}, 7);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(r.information, 7u);
    EXPECT_EQ(r.out, (std::vector<uint8_t>{3, 0, 0, 0, 0x11, 0x22, 0x33}));
}

// Count 0 is not supported, and 5 needs 9 bytes against 8. Adding the 4-byte head in 32 bits would
// wrap 0xFFFFFFFF to 3 and 0xFFFFFFFD to 1, both under 8, so these check that such counts are
// still refused.
TEST_F(DriverTest, HrngDataRequestsThatCannotFitAreRefused) {
    start();
    EXPECT_EQ(control(IOCTL_HW_TPM_READ_HRNG_DATA, {0, 0, 0, 0}, 8).status, not_supported);
    EXPECT_EQ(control(IOCTL_HW_TPM_READ_HRNG_DATA, {5, 0, 0, 0}, 8).status, buffer_too_small);
    EXPECT_EQ(control(IOCTL_HW_TPM_READ_HRNG_DATA, {0xFF, 0xFF, 0xFF, 0xFF}, 8).status,
              buffer_too_small);
    EXPECT_EQ(control(IOCTL_HW_TPM_READ_HRNG_DATA, {0xFD, 0xFF, 0xFF, 0xFF}, 8).status,
              buffer_too_small);
}

// The generator never becomes ready; the driver gives up after at least 10.1 s of virtual time
// with the HRNG time-out.
TEST_F(DriverTest, HrngThatStallsTimesOut) {
    start();
    card_model::hardware_faults(card).hrng_stall_until_ns = UINT64_MAX;
    const uint64_t before = vclock_now_ns();
    Reply r = control(IOCTL_HW_TPM_READ_HRNG_DATA, {2, 0, 0, 0}, 6);
    EXPECT_EQ(r.status, HW_TPM_ERROR_HRNG_TIMEOUT);
    EXPECT_EQ(r.information, 0u);
    EXPECT_GE(vclock_now_ns() - before, 10100 * VCLOCK_NS_PER_MS);
}

// Byte 0 is the list selector (0 here) and bytes 1..1034 the list; i * 7 truncated to a byte makes
// the content differ from zeros.
TEST_F(DriverTest, ListLocationWrittenIsReadBack) {
    start();
    std::vector<uint8_t> in(1035);
    for (size_t i = 1; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 7);
    in[0] = 0;
    Reply w = control(IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, in, 0);
    ASSERT_EQ(w.status, 0u);
    EXPECT_EQ(w.information, 0u);
    const auto& sent = card_model::transactions(card).back();
    // Selector 0 is sent as parameter 'K' with command 0x0501, and the 1034 list bytes follow as
    // data.
    EXPECT_EQ(sent.command, 0x0501);
    ASSERT_FALSE(sent.params.empty());
    EXPECT_EQ(sent.params[0], 'K');
    EXPECT_EQ(sent.data, std::vector<uint8_t>(in.begin() + 1, in.end()));

    // Reading with the same selector returns the bytes written, again under 'K'.
    Reply r = control(IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, {0}, 1035);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(r.information, 1035u);
    EXPECT_EQ(std::vector<uint8_t>(r.out.begin() + 1, r.out.end()),
              std::vector<uint8_t>(in.begin() + 1, in.end()));
    EXPECT_EQ(card_model::transactions(card).back().params[0], 'K');
}

TEST_F(DriverTest, RegistryListSelectorGivesTheStarLetter) {
    start();
    // Any nonzero selector, the extremes included, is sent as '*'.
    for (uint8_t selector : {1, 254, 255}) {
        Reply r = control(IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, {selector}, 1035);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(card_model::transactions(card).back().params[0], '*');
    }
}

TEST_F(DriverTest, RouteTestAndHrngTestSucceedOnAHealthyCard) {
    start();
    EXPECT_EQ(control(IOCTL_HW_TPM_TEST_COMMAND_ROUTE, {}, 0).status, 0u);
    // The route test always sends a 122-byte parameter block; the HRNG test sends 'K'.
    EXPECT_EQ(card_model::transactions(card).back().params.size(), 122u);
    EXPECT_EQ(control(IOCTL_HW_TPM_TEST_HRNG, {5, 0, 0, 0}, 0).status, 0u);
    EXPECT_EQ(card_model::transactions(card).back().params[0], 'K');
}

TEST_F(DriverTest, RegistersAreReadZeroExtendedAndWrittenFromTheLowHalf) {
    start();
    // 0xBEEF is read as four bytes, low first and zero-extended: EF BE 00 00.
    card_model::set_reg26(card, 0xBEEF);
    Reply r26 = control(IOCTL_HW_TPM_READ_REG_26, {}, 4);
    ASSERT_EQ(r26.status, 0u);
    EXPECT_EQ(r26.out, (std::vector<uint8_t>{0xEF, 0xBE, 0, 0}));
    // Only the low half 0x1234 of 0xABCD1234 reaches the register, as the read back shows.
    EXPECT_EQ(control(IOCTL_HW_TPM_WRITE_REG_28, {0x34, 0x12, 0xCD, 0xAB}, 0).status, 0u);
    Reply r28 = control(IOCTL_HW_TPM_READ_REG_28, {}, 4);
    EXPECT_EQ(r28.out, (std::vector<uint8_t>{0x34, 0x12, 0, 0}));
    EXPECT_EQ(r28.information, 4u);
}

TEST_F(DriverTest, OsIntegrityUpdateChecksItsCountAgainstTheInput) {
    start();
    // An empty input with no output is an invalid parameter, but with a 4-byte output it is a size
    // refusal.
    EXPECT_EQ(control(IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, {}, 0).status,
              HW_TPM_ERROR_INVALID_PARAM);
    EXPECT_EQ(control(IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, {}, 4).status, buffer_too_small);
    // One byte cannot hold the two-byte count; in the next case count 2 comes with only three
    // entry bytes.
    EXPECT_EQ(control(IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, {1}, 0).status, buffer_too_small);
    EXPECT_EQ(control(IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, {2, 0, 1, 2, 3}, 0).status,
              buffer_too_small);
    EXPECT_TRUE(card_model::transactions(card).empty());
    // Count 2 with 16 entry bytes is accepted: the count goes as parameters of 0x0F01 and the
    // entries as data.
    std::vector<uint8_t> in = {2, 0};
    for (int i = 0; i < 16; ++i)
        in.push_back(static_cast<uint8_t>(0x40 + i));
    control(IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, in, 0);
    ASSERT_EQ(card_model::transactions(card).size(), 1u);
    EXPECT_EQ(card_model::transactions(card).back().command, 0x0F01);
    EXPECT_EQ(card_model::transactions(card).back().params, (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(card_model::transactions(card).back().data,
              std::vector<uint8_t>(in.begin() + 2, in.end()));
    // No entries: the command alone, and its first status decides.
    EXPECT_EQ(control(IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, {0, 0}, 0).status, 0u);
    ASSERT_EQ(card_model::transactions(card).size(), 2u);
    EXPECT_TRUE(card_model::transactions(card).back().data.empty());
}

TEST_F(DriverTest, ChannelLinesReachTheDebugger) {
    start();
    TransactionFaults bad;
    // A bad CRC on the status frame gives exactly one debug line.
    bad.bad_frame_crc = true;
    card_model::queue_faults(card, bad);
    EXPECT_EQ(control(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47).status, HW_TPM_ERROR_CHANNEL);
    const auto lines = dbg_lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 checks that the line starts with the text.
    EXPECT_EQ(lines[0].rfind("CRC mismatch - expected 0x", 0), 0u);
    EXPECT_NE(lines[0].find("(command channel status receiving)."), std::string::npos);
}

// 0x002D1400 is IOCTL_STORAGE_QUERY_PROPERTY; the 12-byte query starts with the property id, 0 for
// the device and 1 for the adapter.
TEST_F(DriverTest, StorageQueryIsAnsweredWithTheDescriptors) {
    start();
    const std::vector<uint8_t> device_query(12, 0);
    Reply head = control(0x002D1400u, device_query, 8);
    ASSERT_EQ(head.status, 0u);
    EXPECT_EQ(head.information, 8u);
    // The 8-byte header alone: Version 40 and Size 61, little endian.
    EXPECT_EQ(head.out, (std::vector<uint8_t>{40, 0, 0, 0, 61, 0, 0, 0}));
    std::vector<uint8_t> adapter_query(12, 0);
    adapter_query[0] = 1;
    Reply adapter = control(0x002D1400u, adapter_query, 64);
    ASSERT_EQ(adapter.status, 0u);
    EXPECT_EQ(adapter.information, 32u);
    // Bytes 8..9 are the low half of MaximumTransferLength, 0xFE00, and byte 12 starts
    // MaximumPhysicalPages.
    EXPECT_EQ(adapter.out[8], 0x00);
    EXPECT_EQ(adapter.out[9], 0xFE);
    EXPECT_EQ(adapter.out[12], 17);
    // An 11-byte query, like the unknown property 2 below, gives STATUS_INVALID_PARAMETER.
    EXPECT_EQ(control(0x002D1400u, std::vector<uint8_t>(11), 8).status, 0xC000000Du);
    EXPECT_EQ(control(0x002D1400u, device_query, 0).information, 0u);
    std::vector<uint8_t> unknown(12, 0);
    unknown[0] = 2;
    EXPECT_EQ(control(0x002D1400u, unknown, 8).status, 0xC000000Du);
}

TEST_F(DriverTest, HandlesOutliveTheDriverButReachNothing) {
    start();
    // Only the first device name exists while the driver runs.
    EXPECT_EQ(wdm_host_open("hw_tpm_1"), nullptr);
    wdm_host_stop();
    uint32_t information = 9;
    // After the stop the still-open handle gets STATUS_INVALID_HANDLE, and information is reset
    // from 9 to 0.
    EXPECT_EQ(static_cast<uint32_t>(wdm_host_device_io_control(
                  handle, IOCTL_HW_TPM_READ_REG_26, nullptr, 0, nullptr, 0, &information)),
              0xC0000008u);
    EXPECT_EQ(information, 0u);
    EXPECT_EQ(wdm_host_open("hw_tpm_0"), nullptr);
}
