// Counting semaphores and pending signals.
#include <linux/errno.h>
#include <linux/semaphore.h>

#include "kernel_wait.hpp"
#include "lsim/signal.h"
#include "lsim/wait_host.h"

namespace lsim {

unsigned blocked_tasks = 0;

namespace {
bool pending_signal = false;
} // namespace

std::mutex& wait_lock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& wait_changed() {
    static std::condition_variable changed;
    return changed;
}

bool signal_pending_locked() {
    return pending_signal;
}

} // namespace lsim

extern "C" {

void lsim_set_signal_pending(int pending) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    lsim::pending_signal = pending != 0;
    lsim::wait_changed().notify_all();
}

unsigned lsim_blocked_tasks(void) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    return lsim::blocked_tasks;
}

int lsim_signal_is_pending(void) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    return lsim::signal_pending_locked();
}

void sema_init(struct semaphore* sem, int val) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    sem->count = static_cast<unsigned int>(val);
}

void down(struct semaphore* sem) {
    std::unique_lock<std::mutex> guard(lsim::wait_lock());
    lsim::block_until(guard, [sem] { return sem->count > 0; });
    --sem->count;
}

int down_interruptible(struct semaphore* sem) {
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
