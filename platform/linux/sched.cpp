// Ticks, yielding, sleeps and delays, all on the simulated PC's clock.
#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/sched.h>

#include "lsim/signal.h"
#include "vclock.h"

namespace {

constexpr uint64_t kNsPerJiffy = 1000000000ull / HZ;
// What one pass of a polling loop costs: the processor went to others and came back.
constexpr uint64_t kYieldNs = 100000;

struct task_struct* the_task() {
    // One task stands for every caller: the simulated kernel has no scheduler of its own.
    static char task;
    return reinterpret_cast<struct task_struct*>(&task);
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

struct task_struct* lsim_current(void) {
    return the_task();
}

void schedule(void) {
    vclock_sleep_ns(kYieldNs);
}

int cond_resched(void) {
    schedule();
    return 1;
}

void yield(void) {
    schedule();
}

void set_current_state(long) {}

int signal_pending(struct task_struct*) {
    return lsim_signal_is_pending();
}

long schedule_timeout(long timeout) {
    vclock_sleep_ns(static_cast<uint64_t>(timeout) * kNsPerJiffy);
    return 0;
}

long schedule_timeout_uninterruptible(long timeout) {
    return schedule_timeout(timeout);
}

long schedule_timeout_interruptible(long timeout) {
    if (lsim_signal_is_pending())
        return timeout;
    return schedule_timeout(timeout);
}

void msleep(unsigned int ms) {
    vclock_sleep_ns(ms * VCLOCK_NS_PER_MS);
}

unsigned long msleep_interruptible(unsigned int ms) {
    if (lsim_signal_is_pending())
        return ms;
    msleep(ms);
    return 0;
}

void usleep_range(unsigned long min, unsigned long) {
    vclock_sleep_ns(min * 1000ull);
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
