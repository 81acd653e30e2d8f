// Wait queues, spin locks and local interrupt masking of the kernel stand-in.
//
// Wait queues sleep under the kernel's one wait lock and condition (kernel_wait.hpp): a wake-up
// moves the queue's generation and wakes every sleeper, each of which then looks at its own queue
// and condition again; a signal wakes them the same way.
#include <thread>

#include "irq_internal.hpp"
#include "kernel_wait.hpp"
#include "vclock.h"

// After the C++ headers: the kernel's `current` is a macro.
#include <linux/sched.h>
#include <linux/spinlock.h>
#include <linux/wait.h>

namespace {

thread_local unsigned long irq_disable_depth = 0;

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
    std::lock_guard<std::mutex> lock(lsim::wait_lock());
    return wq->generation;
}

void lsim_wait_block(wait_queue_head_t* wq, unsigned long generation) {
    std::unique_lock<std::mutex> lock(lsim::wait_lock());
    lsim::block_until(
        lock, [&] { return wq->generation != generation || lsim::signal_pending_locked(); });
}

void lsim_wait_tick(void) {
    vclock_sleep_ns(10000);
}

void spin_lock_init(spinlock_t* lock) {
    __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
}

void spin_lock(spinlock_t* lock) {
    while (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE))
        std::this_thread::yield();
}

void spin_unlock(spinlock_t* lock) {
    __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
}

unsigned long lsim_local_irq_save(void) {
    return irq_disable_depth++;
}

void local_irq_restore(unsigned long flags) {
    irq_disable_depth = flags;
    if (irq_disable_depth == 0)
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
    return irq_disable_depth != 0;
}

} // namespace lsim
