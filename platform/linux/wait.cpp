// Wait queues, spin locks and local interrupt masking of the kernel stand-in.
//
// Wait queues sleep under the kernel's one wait lock and condition (kernel_wait.hpp): a wake-up
// moves the queue's generation and wakes every sleeper, each of which then looks at its own queue
// and condition again; a signal wakes them the same way.
//
// Spin locks and interrupt masking keep the checks of the kernel's lock debugging: a lock knows
// its owner, so taking it twice, or releasing one this task does not hold, stops the test; the
// flags of spin_lock_irqsave and local_irq_save carry the interrupt state they saved, and
// restoring flags that are not the ones of the innermost save stops the test.
#include <thread>

#include "debug_checks.hpp"
#include "irq_internal.hpp"
#include "kernel_wait.hpp"
#include "task_internal.hpp"
#include "vclock.h"

// After the C++ headers: the kernel's `current` is a macro.
#include <linux/sched.h>
#include <linux/spinlock.h>
#include <linux/wait.h>

namespace {

// Saved interrupt state: a mark that tells real flags from any other number, and the nesting
// depth that the matching restore returns to.
constexpr unsigned long kFlagsMark = 0x1F0000UL;
constexpr unsigned long kDepthMask = 0xFFFFUL;

} // namespace

extern "C" {

void init_waitqueue_head(wait_queue_head_t* wq) {
    std::lock_guard<std::mutex> lock(lsim::wait_lock());
    wq->generation = 0;
}

void __wake_up(wait_queue_head_t* wq) {
    std::lock_guard<std::mutex> lock(lsim::wait_lock());
    ++wq->generation;
    lsim::wait_changed().notify_all();
}

unsigned long lsim_wait_prepare(wait_queue_head_t* wq) {
    lsim::assert_may_sleep("wait_event");
    std::lock_guard<std::mutex> lock(lsim::wait_lock());
    return wq->generation;
}

void lsim_wait_block(wait_queue_head_t* wq, unsigned long generation) {
    std::unique_lock<std::mutex> lock(lsim::wait_lock());
    lsim::block_until(
        lock, [&] { return wq->generation != generation || lsim::signal_pending_locked(); });
}

void lsim_timed_wait_begin(void) {
    lsim::assert_may_sleep("wait_event_interruptible_timeout");
}

void lsim_wait_tick(void) {
    vclock_sleep_ns(10000);
}

void spin_lock_init(spinlock_t* lock) {
    __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
    lock->owner = nullptr;
}

void spin_lock(spinlock_t* lock) {
    task_struct& self = lsim::this_task();
    if (__atomic_load_n(&lock->owner, __ATOMIC_ACQUIRE) == &self)
        lsim::kernel_bug("spinlock recursion: the task takes a spin lock it holds");
    while (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE))
        std::this_thread::yield();
    __atomic_store_n(&lock->owner, &self, __ATOMIC_RELEASE);
    ++self.spin_locks_held;
}

void spin_unlock(spinlock_t* lock) {
    task_struct& self = lsim::this_task();
    if (__atomic_load_n(&lock->owner, __ATOMIC_ACQUIRE) != &self)
        lsim::kernel_bug(lock->locked ? "spin_unlock of a lock another task holds"
                                      : "spin_unlock of a lock that is not held");
    --self.spin_locks_held;
    __atomic_store_n(&lock->owner, nullptr, __ATOMIC_RELEASE);
    __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
}

unsigned long lsim_local_irq_save(void) {
    return kFlagsMark | lsim::this_task().irqs_disabled++;
}

void local_irq_restore(unsigned long flags) {
    task_struct& self = lsim::this_task();
    if ((flags & ~kDepthMask) != kFlagsMark)
        lsim::kernel_bug("local_irq_restore with flags that no save returned");
    if (self.irqs_disabled != (flags & kDepthMask) + 1)
        lsim::kernel_bug("local_irq_restore out of order: the flags are not those of the "
                         "innermost save");
    self.irqs_disabled = flags & kDepthMask;
    if (self.irqs_disabled == 0)
        lsim::deliver_pending_irqs();
}

unsigned long lsim_spin_lock_irqsave(spinlock_t* lock) {
    unsigned long flags = lsim_local_irq_save();
    spin_lock(lock);
    return flags;
}

void spin_unlock_irqrestore(spinlock_t* lock, unsigned long flags) {
    spin_unlock(lock);
    local_irq_restore(flags);
}

} // extern "C"

namespace lsim {

bool local_irqs_disabled() {
    return this_task().irqs_disabled != 0;
}

} // namespace lsim
