// The shared SD command issue and response check over a fake controller: registers in a map, a
// clock that moves only when the code pauses, and the command events the wait ends with.
#include "tvrl_sd_cmd.h"
#include "tvrl_sdm_regs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

// Implements the sd_cmd_link callbacks, each of which recovers this object from the ctx pointer it
// is given.
struct FakeController {
    std::map<uint16_t, uint32_t> regs;
    std::vector<std::pair<uint16_t, uint32_t>> writes; // writes in order; fences as {0xFFFF, 0}
    std::vector<uint32_t> acks;                        // clear_events calls
    uint32_t gathered = 0;                             // command events of the interrupt work
    uint32_t events_after_wait = 0;                    // what the wait ends with
    int busy_passes = 0;                               // pauses before the busy bit clears
    // The clock starts above zero, so elapsed time is always checked as a difference from the
    // start.
    uint64_t now = 5000;

    static FakeController& of(void* ctx) { return *static_cast<FakeController*>(ctx); }

    // A register that was never written reads as 0, because the map's operator[] inserts a zero.
    static uint32_t read(void* ctx, uint16_t reg) { return of(ctx).regs[reg]; }
    static void write(void* ctx, uint16_t reg, uint32_t value) {
        of(ctx).regs[reg] = value;
        of(ctx).writes.emplace_back(reg, value);
    }
    static uint64_t now_ms(void* ctx) { return of(ctx).now; }
    // Each pause moves the clock on by one. The busy bit clears on the pass where busy_passes
    // counts down to zero. A busy_passes of 0 at the start never counts down, so the bit stays
    // set.
    static void pause(void* ctx) {
        FakeController& c = of(ctx);
        c.now += 1;
        if (c.busy_passes > 0 && --c.busy_passes == 0)
            c.regs[SDM_REG_STATUS] &= ~uint32_t(SDM_ST_CMD_BUSY);
    }
    static void clear_events(void* ctx, uint32_t ack) {
        of(ctx).acks.push_back(ack);
        of(ctx).gathered = 0;
    }
    // Returns the scripted events and also stores them as gathered, as the interrupt work would.
    static uint32_t wait_events(void* ctx) { return of(ctx).gathered = of(ctx).events_after_wait; }
    static void store_fence(void* ctx) { of(ctx).writes.emplace_back(0xFFFF, 0); }

    // Fields follow the order of sd_cmd_link. unechoed is a mask of SD_CMD_BIT values, one bit per
    // command index.
    sd_cmd_link link(uint64_t unechoed = SD_CMD_UNECHOED_OCR) const {
        return {read, write, now_ms, pause, clear_events, wait_events, store_fence, unechoed};
    }

    void busy_for(int passes) {
        // Replaces the whole status register with the busy bit alone.
        regs[SDM_REG_STATUS] = SDM_ST_CMD_BUSY;
        busy_passes = passes;
    }
    // The four response words are 0xA0000000 to 0xA0000003, so a check can tell which of them were
    // copied.
    void respond(uint32_t events, uint32_t echoed, uint32_t command_reg = 0) {
        events_after_wait = events;
        regs[SDM_REG_RESP_INDEX] = echoed;
        regs[SDM_REG_COMMAND] = command_reg;
        for (uint16_t i = 0; i < 4; ++i)
            regs[uint16_t(SDM_REG_RESPONSE + 4 * i)] = 0xA0000000u + i;
    }
    // Finds a cancel: a zero write to COMMAND followed directly by 0xFFFFFFFF written to ARGUMENT,
    // anywhere in the write record.
    bool cancelled() const {
        for (size_t i = 0; i + 1 < writes.size(); ++i)
            if (writes[i] == std::make_pair(uint16_t(SDM_REG_COMMAND), 0u) &&
                writes[i + 1] == std::make_pair(uint16_t(SDM_REG_ARGUMENT), 0xFFFFFFFFu))
                return true;
        return false;
    }
};

struct IssueCase {
    int kind;
    uint32_t word;
};

class Issue : public ::testing::TestWithParam<IssueCase> {};

TEST_P(Issue, ArgumentThenFenceThenTheCommandWordOfItsKind) {
    FakeController c;
    c.gathered = SDM_ST_CMD_DONE; // left by an earlier command
    const sd_cmd_link link = c.link();
    ASSERT_EQ(0, sd_cmd_issue(&link, &c, SD_CMD_SEND_STATUS, 0x12340000, GetParam().kind));
    // Issuing acknowledges all command event bits plus busy in a single call, which drops the
    // events left over from the earlier command.
    EXPECT_EQ(std::vector<uint32_t>{SDM_ST_CMD_BITS | SDM_ST_CMD_BUSY}, c.acks);
    EXPECT_EQ(0u, c.gathered);
    // The fence sits between the argument write and the command write.
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {
        {SDM_REG_ARGUMENT, 0x12340000}, {0xFFFF, 0}, {SDM_REG_COMMAND, GetParam().word}};
    EXPECT_EQ(expected, c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Issue,
    ::testing::Values(
        IssueCase{SD_RESP_NONE, SD_CMD_SEND_STATUS | SDM_CMD_START},
        IssueCase{SD_RESP_SHORT, SD_CMD_SEND_STATUS | SDM_CMD_START | SDM_CMD_RESP_SHORT},
        IssueCase{SD_RESP_LONG, SD_CMD_SEND_STATUS | SDM_CMD_START | SDM_CMD_RESP_LONG}));

TEST(IssueBusy, WaitsForTheControllerWritingZeroOnEachPass) {
    FakeController c;
    c.busy_for(3);
    const sd_cmd_link link = c.link();
    ASSERT_EQ(0, sd_cmd_issue(&link, &c, SD_CMD_APP_CMD, 0, SD_RESP_SHORT));
    // Three busy passes give three zero writes to COMMAND, followed by argument, fence and
    // command, for six writes in all.
    ASSERT_EQ(6u, c.writes.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_pair(uint16_t(SDM_REG_COMMAND), 0u), c.writes[i]);
    EXPECT_EQ(uint32_t(SD_CMD_APP_CMD | SDM_CMD_START | SDM_CMD_RESP_SHORT), c.writes[5].second);
}

TEST(IssueBusy, GivesUpAfterTheLimitWithoutIssuing) {
    FakeController c;
    c.busy_for(0); // never clears
    const uint64_t start = c.now;
    const sd_cmd_link link = c.link();
    EXPECT_EQ(-1, sd_cmd_issue(&link, &c, SD_CMD_SEND_STATUS, 0, SD_RESP_SHORT));
    // The clock has moved exactly SD_CMD_BUSY_LIMIT_MS. No acknowledge and no argument write
    // happened, only the zero writes to COMMAND.
    EXPECT_EQ(start + SD_CMD_BUSY_LIMIT_MS, c.now);
    EXPECT_TRUE(c.acks.empty());
    for (const auto& w : c.writes)
        EXPECT_EQ(std::make_pair(uint16_t(SDM_REG_COMMAND), 0u), w);
}

TEST(IssueBusy, TheLastPassBeforeTheLimitStillIssues) {
    FakeController c;
    // The busy bit clears on the pass just before the limit, which is the boundary case that still
    // issues.
    c.busy_for(SD_CMD_BUSY_LIMIT_MS - 1);
    const sd_cmd_link link = c.link();
    EXPECT_EQ(0, sd_cmd_issue(&link, &c, SD_CMD_SEND_STATUS, 0, SD_RESP_SHORT));
}

// Holds the asked index and kind, the events the wait ends with, the echoed index, the COMMAND
// register value, the expected result and whether a cancel is expected.
struct ResponseCase {
    const char* what;
    uint8_t index;
    int kind;
    uint32_t events;
    uint32_t echoed;
    uint32_t command_reg;
    int result;
    bool cancelled;
};

class Response : public ::testing::TestWithParam<ResponseCase> {};

constexpr uint32_t kDone = SDM_ST_CMD_DONE;
constexpr uint32_t kTimeout = SDM_ST_CMD_TIMEOUT | SDM_ST_CMD_DONE;
constexpr uint32_t kError = SDM_ST_CMD_ERROR | SDM_ST_CMD_DONE;

TEST_P(Response, ResultAndCancel) {
    const ResponseCase& r = GetParam();
    FakeController c;
    c.respond(r.events, r.echoed, r.command_reg);
    const sd_cmd_link link = c.link();
    uint32_t resp[4] = {};
    EXPECT_EQ(r.result, sd_cmd_response(&link, &c, r.index, r.kind, resp)) << r.what;
    EXPECT_EQ(r.cancelled, c.cancelled()) << r.what;
    if (r.result == 0)
        EXPECT_EQ(0xA0000000u, resp[0]) << r.what;
    if (r.result == 0 && r.kind == SD_RESP_LONG)
        EXPECT_EQ(0xA0000003u, resp[3]) << r.what;
    // A response that is not long copies only its first word, so resp[1] keeps its zero.
    if (r.kind != SD_RESP_LONG)
        EXPECT_EQ(0u, resp[1]) << r.what;
}

// A missing DONE event gives -1 and a cancel. A time-out returns its event bits and cancels. An
// error on SEND_STATUS returns its bits without a cancel. An error on ACMD41, CMD1 or CMD12 gives
// 0 but still cancels. A wrong echoed index gives SD_RESP_WRONG_INDEX, even for CMD6. A long
// response is taken whatever index is echoed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Response,
    ::testing::Values(ResponseCase{"no end event", SD_CMD_SEND_STATUS, SD_RESP_SHORT,
                                   SDM_ST_CMD_SENT, SD_CMD_SEND_STATUS, 0, -1, true},
                      ResponseCase{"card time-out", SD_CMD_SEND_STATUS, SD_RESP_SHORT, kTimeout,
                                   SD_CMD_SEND_STATUS, 0, int(kTimeout), true},
                      ResponseCase{"failed check", SD_CMD_SEND_STATUS, SD_RESP_SHORT, kError,
                                   SD_CMD_SEND_STATUS, SD_CMD_SEND_STATUS, int(kError), false},
                      ResponseCase{"failed check of ACMD41", SD_ACMD_SD_SEND_OP_COND, SD_RESP_SHORT,
                                   kError, 0x3F, SD_ACMD_SD_SEND_OP_COND | SDM_CMD_START, 0, true},
                      ResponseCase{"failed check of CMD1", SD_CMD_SEND_OP_COND, SD_RESP_SHORT,
                                   kError, 0x3F, SD_CMD_SEND_OP_COND, 0, true},
                      ResponseCase{"failed check of CMD12", SD_CMD_STOP_TRANSMISSION, SD_RESP_SHORT,
                                   kError, SD_CMD_STOP_TRANSMISSION, SD_CMD_STOP_TRANSMISSION, 0,
                                   true},
                      ResponseCase{"another index echoed", SD_CMD_SEND_STATUS, SD_RESP_SHORT, kDone,
                                   SD_CMD_APP_CMD, 0, SD_RESP_WRONG_INDEX, false},
                      ResponseCase{"CMD6 echoing another index", SD_CMD_SWITCH_FUNC, SD_RESP_SHORT,
                                   kDone, SD_CMD_APP_CMD, 0, SD_RESP_WRONG_INDEX, false},
                      ResponseCase{"long response, echo not asked", SD_CMD_SEND_CSD, SD_RESP_LONG,
                                   kDone, 0x3F, 0, 0, false},
                      ResponseCase{"short response", SD_CMD_SEND_STATUS, SD_RESP_SHORT, kDone,
                                   SD_CMD_SEND_STATUS, 0, 0, false}));

TEST(ResponseEcho, ACommandMarkedUnechoedIsTaken) {
    FakeController c;
    c.respond(kDone, SD_CMD_APP_CMD);
    // Adding SWITCH_FUNC to the unechoed mask lets a mismatched echo pass, where the table above
    // rejects it.
    const sd_cmd_link link = c.link(SD_CMD_UNECHOED_OCR | SD_CMD_BIT(SD_CMD_SWITCH_FUNC));
    uint32_t resp[4] = {};
    EXPECT_EQ(0, sd_cmd_response(&link, &c, SD_CMD_SWITCH_FUNC, SD_RESP_SHORT, resp));
    EXPECT_EQ(0xA0000000u, resp[0]);
}

TEST(ResponseResult, FailedResultsAsCallersTestThem) {
    EXPECT_TRUE(SD_RESP_FAILED(-1));
    EXPECT_TRUE(SD_RESP_FAILED(SD_RESP_WRONG_INDEX));
    EXPECT_TRUE(SD_RESP_FAILED(kTimeout));
    EXPECT_TRUE(SD_RESP_FAILED(kError));
    EXPECT_FALSE(SD_RESP_FAILED(0));
    EXPECT_FALSE(SD_RESP_FAILED(kDone | SDM_ST_CMD_SENT));
}

} // namespace
