// Counting semaphores, and the wait lock under which every sleeper of the kernel stand-in waits.
#include <linux/errno.h>
#include <linux/semaphore.h>

#include "debug_checks.hpp"
#include "kernel_wait.hpp"
#include "lsim/wait_host.h"

namespace lsim {

unsigned blocked_tasks = 0;

std::mutex& wait_lock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& wait_changed() {
    static std::condition_variable changed;
    return changed;
}

} // namespace lsim

extern "C" {

unsigned lsim_blocked_tasks(void) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    return lsim::blocked_tasks;
}

void sema_init(struct semaphore* sem, int val) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    sem->count = static_cast<unsigned int>(val);
}

void down(struct semaphore* sem) {
    lsim::assert_may_sleep("down");
    std::unique_lock<std::mutex> guard(lsim::wait_lock());
    lsim::block_until(guard, [sem] { return sem->count > 0; });
    --sem->count;
}

int down_interruptible(struct semaphore* sem) {
    lsim::assert_may_sleep("down_interruptible");
    std::unique_lock<std::mutex> guard(lsim::wait_lock());
    // As in the kernel, a free semaphore is taken even with a signal pending: only a
    // wait is interrupted.
    lsim::block_until(guard, [sem] { return sem->count > 0 || lsim::signal_pending_locked(); });
    if (sem->count == 0)
        return -EINTR;
    --sem->count;
    return 0;
}

int down_trylock(struct semaphore* sem) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    if (sem->count == 0)
        return 1;
    --sem->count;
    return 0;
}

void up(struct semaphore* sem) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    ++sem->count;
    lsim::wait_changed().notify_all();
}

} // extern "C"
