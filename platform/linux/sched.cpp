// Ticks, yielding, sleeps and delays, all on the simulated PC's clock.
#include "debug_checks.hpp"
#include "lsim/signal.h"
#include "vclock.h"

// After the C++ headers: the kernel's `current` is a macro.
#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/sched.h>

namespace {

constexpr uint64_t kNsPerJiffy = 1000000000ull / HZ;
// What one pass of a polling loop costs: the processor went to others and came back.
constexpr uint64_t kYieldNs = 100000;

// Gives up the processor for ns of virtual time, as every sleeping call does.
void sleep_ns(const char* call, uint64_t ns) {
    lsim::assert_may_sleep(call);
    vclock_sleep_ns(ns);
}

} // namespace

extern "C" {

unsigned long lsim_jiffies(void) {
    return static_cast<unsigned long>(vclock_now_ns() / kNsPerJiffy);
}

unsigned long msecs_to_jiffies(unsigned int ms) {
    return (static_cast<unsigned long>(ms) * HZ + 999) / 1000;
}

unsigned int jiffies_to_msecs(unsigned long j) {
    return static_cast<unsigned int>(j * 1000 / HZ);
}

void schedule(void) {
    sleep_ns("schedule", kYieldNs);
}

int cond_resched(void) {
    schedule();
    return 1;
}

void yield(void) {
    schedule();
}

void set_current_state(long) {}

long schedule_timeout(long timeout) {
    sleep_ns("schedule_timeout", static_cast<uint64_t>(timeout) * kNsPerJiffy);
    return 0;
}

long schedule_timeout_uninterruptible(long timeout) {
    return schedule_timeout(timeout);
}

long schedule_timeout_interruptible(long timeout) {
    lsim::assert_may_sleep("schedule_timeout_interruptible");
    if (lsim_signal_is_pending())
        return timeout;
    return schedule_timeout(timeout);
}

void msleep(unsigned int ms) {
    sleep_ns("msleep", ms * VCLOCK_NS_PER_MS);
}

unsigned long msleep_interruptible(unsigned int ms) {
    lsim::assert_may_sleep("msleep_interruptible");
    if (lsim_signal_is_pending())
        return ms;
    msleep(ms);
    return 0;
}

void usleep_range(unsigned long min, unsigned long) {
    sleep_ns("usleep_range", min * 1000ull);
}

void udelay(unsigned long us) {
    vclock_sleep_ns(us * 1000ull);
}

void mdelay(unsigned long ms) {
    vclock_sleep_ns(ms * VCLOCK_NS_PER_MS);
}

void ndelay(unsigned long ns) {
    vclock_sleep_ns(ns);
}

} // extern "C"
