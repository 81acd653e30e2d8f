// The kernel headers' macros (current, min, max) come after the C++ headers.
#include <gtest/gtest.h>

#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/sched.h>

#include "lsim/signal.h"
#include "vclock.h"

namespace {

// Resets the virtual clock on both sides, so every test starts at 0 ns.
class KernelTime : public ::testing::Test {
protected:
    void SetUp() override { vclock_reset(); }
    void TearDown() override {
        lsim_set_signal_pending(0);
        vclock_reset();
    }
};

TEST_F(KernelTime, JiffiesTickAtTwoHundredFiftyHertz) {
    const unsigned long start = jiffies;
    vclock_advance_ns(1000 * VCLOCK_NS_PER_MS);
    // At 250 Hz a jiffy is 4 ms: 1000 ms gives 250 ticks, and 4 ms more gives exactly one further
    // tick.
    EXPECT_EQ(jiffies - start, 250u);
    vclock_advance_ns(4 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(jiffies - start, 251u);
}

TEST_F(KernelTime, ConversionsRoundUpToWholeTicks) {
    EXPECT_EQ(msecs_to_jiffies(1000), 250u);
    EXPECT_EQ(msecs_to_jiffies(10000), 2500u);
    // 1 ms is a quarter of a tick and rounds up to a whole one.
    EXPECT_EQ(msecs_to_jiffies(1), 1u);
    EXPECT_EQ(jiffies_to_msecs(250), 1000u);
}

TEST_F(KernelTime, TimeAfterSurvivesTheWrap) {
    // near_wrap + 10 wraps past zero to 4, yet time_after still counts it as later than near_wrap.
    const unsigned long near_wrap = ~0ul - 5;
    EXPECT_TRUE(time_after(near_wrap + 10, near_wrap));
    EXPECT_FALSE(time_after(near_wrap, near_wrap + 10));
    EXPECT_TRUE(time_after_eq(near_wrap, near_wrap));
}

TEST_F(KernelTime, SleepsAndDelaysMoveTheVirtualClock) {
    msleep(20);
    EXPECT_EQ(vclock_now_ns(), 20 * VCLOCK_NS_PER_MS);
    udelay(50);
    EXPECT_EQ(vclock_now_ns(), 20 * VCLOCK_NS_PER_MS + 50000);
    // One second of virtual time, so the clock reads 1020 ms plus the earlier 50 µs.
    schedule_timeout(HZ);
    EXPECT_EQ(vclock_now_ns(), 1020 * VCLOCK_NS_PER_MS + 50000);
}

TEST_F(KernelTime, YieldingLetsTimePass) {
    const uint64_t before = vclock_now_ns();
    schedule();
    EXPECT_GT(vclock_now_ns(), before);
}

TEST_F(KernelTime, InterruptibleSleepEndsAtOnceWithASignalPending) {
    lsim_set_signal_pending(1);
    EXPECT_TRUE(signal_pending(current));
    // With a signal pending, both sleeps return at once and report their whole request as unslept,
    // 500 ms and HZ jiffies, and the clock never moves.
    EXPECT_EQ(msleep_interruptible(500), 500u);
    EXPECT_EQ(schedule_timeout_interruptible(HZ), HZ);
    EXPECT_EQ(vclock_now_ns(), 0u);
}

} // namespace
