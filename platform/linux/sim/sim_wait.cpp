// Wait queues, spin locks and local interrupt masking of the kernel stand-in.
//
// All wait queues share one condition variable: a wake-up moves the queue's generation and wakes
// every sleeper, each of which then looks at its own queue and condition again. A sleeper also
// looks for a pending signal a few times a millisecond, so that a signal ends its wait.
#include <linux/sched.h>
#include <linux/spinlock.h>
#include <linux/wait.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sim_irq_internal.hpp"

namespace {

std::mutex wait_mutex;
std::condition_variable wait_cv;

thread_local unsigned long irq_disable_depth = 0;

}  // namespace

extern "C" {

void init_waitqueue_head(wait_queue_head_t* wq) {
    std::lock_guard<std::mutex> lock(wait_mutex);
    wq->generation = 0;
}

void __wake_up(wait_queue_head_t* wq) {
    {
        std::lock_guard<std::mutex> lock(wait_mutex);
        ++wq->generation;
    }
    wait_cv.notify_all();
}

unsigned long lsim_wait_prepare(wait_queue_head_t* wq) {
    std::lock_guard<std::mutex> lock(wait_mutex);
    return wq->generation;
}

void lsim_wait_block(wait_queue_head_t* wq, unsigned long generation) {
    std::unique_lock<std::mutex> lock(wait_mutex);
    while (wq->generation == generation && !signal_pending(current))
        wait_cv.wait_for(lock, std::chrono::microseconds(200));
}

void lsim_wait_tick(void) { schedule_timeout_uninterruptible(1); }

void spin_lock_init(spinlock_t* lock) { __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE); }

void spin_lock(spinlock_t* lock) {
    while (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE))
        std::this_thread::yield();
}

void spin_unlock(spinlock_t* lock) { __atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE); }

unsigned long lsim_local_irq_save(void) { return irq_disable_depth++; }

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

}  // extern "C"

namespace lsim {

bool local_irqs_disabled() { return irq_disable_depth != 0; }

}  // namespace lsim
