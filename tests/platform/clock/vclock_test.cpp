/*
 * Checks the virtual clock. Events scheduled by time run in time order at their own time, and
 * cancelled ones never run. A held clock keeps a sleeping thread waiting until the test advances
 * time. record appends each event's tag and the time it ran, and the clock is reset before and
 * after every test.
 */
#include "vclock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Fired {
    std::vector<std::pair<int, uint64_t>> order;
};

struct Mark {
    Fired* fired;
    int tag;
};

void record(void* ctx) {
    auto* mark = static_cast<Mark*>(ctx);
    mark->fired->order.emplace_back(mark->tag, vclock_now_ns());
}

class VclockTest : public ::testing::Test {
protected:
    void SetUp() override { vclock_reset(); }
    void TearDown() override { vclock_reset(); }
};

TEST_F(VclockTest, EventsRunInTimeOrderAtTheirOwnTime) {
    Fired fired;
    // late is scheduled before tie for the same time, and it runs first.
    Mark late{&fired, 2}, early{&fired, 1}, tie{&fired, 3};
    vclock_schedule_ns(30, record, &late);
    vclock_schedule_ns(10, record, &early);
    vclock_schedule_ns(30, record, &tie);
    // Only the event at 10 runs, and the clock stops at 25, not at the event.
    vclock_advance_ns(25);
    ASSERT_EQ(fired.order.size(), 1u);
    EXPECT_EQ(fired.order[0], std::make_pair(1, uint64_t{10}));
    EXPECT_EQ(vclock_now_ns(), 25u);
    // Sleeping 100 from 25 passes 30 and ends at 125.
    vclock_sleep_ns(100);
    ASSERT_EQ(fired.order.size(), 3u);
    EXPECT_EQ(fired.order[1], std::make_pair(2, uint64_t{30}));
    EXPECT_EQ(fired.order[2], std::make_pair(3, uint64_t{30}));
    EXPECT_EQ(vclock_now_ns(), 125u);
}

TEST_F(VclockTest, CancelledEventNeverRuns) {
    Fired fired;
    Mark mark{&fired, 1};
    uint64_t id = vclock_schedule_ns(5, record, &mark);
    EXPECT_TRUE(vclock_cancel(id));
    // Once cancelled the id is unknown, so a second cancel fails.
    EXPECT_FALSE(vclock_cancel(id));
    vclock_advance_ns(10);
    EXPECT_TRUE(fired.order.empty());
}

TEST_F(VclockTest, HeldClockMakesSleepersWaitForTheHolder) {
    vclock_hold(true);
    std::thread sleeper([] { vclock_sleep_ns(10 * VCLOCK_NS_PER_MS); });
    // Waits until the thread sleeps, so the advances below count for it. 4 ms leave it asleep, and
    // the next 6 ms reach its 10 ms.
    while (vclock_sleepers() == 0)
        std::this_thread::yield();
    vclock_advance_ns(4 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(vclock_now_ns(), 4 * VCLOCK_NS_PER_MS);
    vclock_advance_ns(6 * VCLOCK_NS_PER_MS);
    sleeper.join();
    EXPECT_EQ(vclock_now_ns(), 10 * VCLOCK_NS_PER_MS);
}

} // namespace
