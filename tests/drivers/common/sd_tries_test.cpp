// The shared SD command tries over a scripted card: each issue takes the next send result and the
// next response (its result and first word) from a queue, and is recorded.
#include "tvrl_sd_cmd.h"
#include "tvrl_sd_tries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace {

struct ScriptedCard {
    std::deque<int> sends;                        // empty: sent
    std::deque<std::pair<int, uint32_t>> answers; // result and first response word
    // Every send is recorded as (index, argument), including sends that fail.
    std::vector<std::pair<uint8_t, uint32_t>> issued;

    static ScriptedCard& of(void* ctx) { return *static_cast<ScriptedCard*>(ctx); }
    // Records the issue first and then takes the next scripted send result; with the queue empty
    // the send succeeds.
    static int send(void* ctx, uint8_t index, uint32_t arg, int) {
        ScriptedCard& card = of(ctx);
        card.issued.emplace_back(index, arg);
        if (card.sends.empty())
            return 0;
        const int result = card.sends.front();
        card.sends.pop_front();
        return result;
    }
    // With no answers left the response fails with -1; only resp[0] is ever filled.
    static int response(void* ctx, uint8_t, int, uint32_t* resp) {
        ScriptedCard& card = of(ctx);
        if (card.answers.empty())
            return -1;
        const auto [result, word] = card.answers.front();
        card.answers.pop_front();
        resp[0] = word;
        return result;
    }
};

// The third field caps each loop of tries at three issues, as the issue counts below check.
const sd_tries_link three_tries = {ScriptedCard::send, ScriptedCard::response, 3};

} // namespace

TEST(SdTries, OneIssueChecksTheResponseAndTheState) {
    struct Case {
        int send;
        int result;
        uint32_t word;
        uint32_t state;
        int expected;
        bool unsent;
    };
    // A state of 0 skips the state check, as the third row shows: STBY is accepted. A wrong state
    // gives -1, a wrong index is passed through as is, and a send failure gives -1 and marks the
    // command unsent.
    const Case cases[] = {
        {0, 0, SD_R1_STATE_TRAN, SD_R1_STATE_TRAN, 0, false},
        {0, 0, SD_R1_STATE_STBY, SD_R1_STATE_TRAN, -1, false},
        {0, 0, SD_R1_STATE_STBY, 0, 0, false},
        {0, SD_RESP_WRONG_INDEX, 0, 0, SD_RESP_WRONG_INDEX, false},
        {-1, 0, 0, 0, -1, true},
    };
    for (const Case& c : cases) {
        ScriptedCard card;
        card.sends = {c.send};
        card.answers = {{c.result, c.word}};
        uint32_t resp[4] = {};
        // unsent starts as the opposite of the expected value, which proves sd_tries_once writes
        // it in every case.
        bool unsent = !c.unsent;
        EXPECT_EQ(c.expected, sd_tries_once(&three_tries, &card, SD_CMD_SEND_STATUS, 0x10000,
                                            SD_RESP_SHORT, c.state, resp, &unsent));
        EXPECT_EQ(c.unsent, unsent);
    }
}

TEST(SdTries, ACommandIsTriedUntilTakenOrUnsent) {
    ScriptedCard card;
    // The first try fails in its response and the second reports the wrong state, so only the
    // third try is taken.
    card.answers = {{-1, 0}, {0, SD_R1_STATE_STBY}, {0, SD_R1_STATE_TRAN}};
    uint32_t resp[4] = {};
    EXPECT_EQ(0, sd_tries_cmd(&three_tries, &card, SD_CMD_SELECT_CARD, 7, SD_RESP_SHORT,
                              SD_R1_STATE_TRAN, resp));
    EXPECT_EQ(3u, card.issued.size());

    ScriptedCard failing;
    // The fourth answer is never used, because the tries stop at three.
    failing.answers = {{-1, 0}, {-1, 0}, {-1, 0}, {0, 0}};
    EXPECT_EQ(-1,
              sd_tries_cmd(&three_tries, &failing, SD_CMD_SELECT_CARD, 7, SD_RESP_SHORT, 0, resp));
    EXPECT_EQ(3u, failing.issued.size());

    ScriptedCard unsent;
    // The second send fails, which ends the tries after two issues and leaves no third.
    unsent.sends = {0, -1};
    unsent.answers = {{-1, 0}};
    EXPECT_EQ(-1,
              sd_tries_cmd(&three_tries, &unsent, SD_CMD_SELECT_CARD, 7, SD_RESP_SHORT, 0, resp));
    EXPECT_EQ(2u, unsent.issued.size());
}

TEST(SdTries, AnApplicationCommandWaitsForAppCmd) {
    ScriptedCard card;
    // The first answer lacks the APP_CMD bit, so a second issue is made with the same argument.
    card.answers = {{0, 0}, {0, SD_R1_APP_CMD}};
    bool unsent = true;
    EXPECT_EQ(0, sd_tries_app_cmd(&three_tries, &card, 0x12340000, &unsent));
    EXPECT_FALSE(unsent);
    ASSERT_EQ(2u, card.issued.size());
    EXPECT_EQ((std::pair<uint8_t, uint32_t>{SD_CMD_APP_CMD, 0x12340000}), card.issued[1]);

    ScriptedCard never;
    never.answers = {{0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(-1, sd_tries_app_cmd(&three_tries, &never, 0, &unsent));
    EXPECT_EQ(3u, never.issued.size());

    ScriptedCard unsentCard;
    unsentCard.sends = {-1};
    // A failed send ends at once after a single issue and sets unsent.
    EXPECT_EQ(-1, sd_tries_app_cmd(&three_tries, &unsentCard, 0, &unsent));
    EXPECT_TRUE(unsent);
    EXPECT_EQ(1u, unsentCard.issued.size());
}

TEST(SdTries, StopIsTriedAgainAfterASendFailureToo) {
    ScriptedCard card;
    // For the stop command a failed send does not end the tries; the second issue gets through.
    card.sends = {-1, 0};
    card.answers = {{0, 0}};
    EXPECT_EQ(0, sd_tries_stop(&three_tries, &card));
    EXPECT_EQ(2u, card.issued.size());
    EXPECT_EQ(SD_CMD_STOP_TRANSMISSION, card.issued[0].first);

    ScriptedCard silent;
    // With no scripted answers every response fails, so all three tries are issued.
    EXPECT_EQ(-1, sd_tries_stop(&three_tries, &silent));
    EXPECT_EQ(3u, silent.issued.size());
}
