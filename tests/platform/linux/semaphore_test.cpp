/*
 * Checks the simulated kernel semaphore: down, up and down_trylock count holders, and
 * down_interruptible reacts to a pending signal only when it would have to wait. A waiter blocked
 * in another thread is woken either by a signal sent to its own task or by up.
 */
#include <linux/errno.h>
#include <linux/semaphore.h>

#include "lsim/signal.h"
#include "lsim/wait_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// After the C++ headers: the kernel's `current` is a macro.
#include <linux/sched.h>

namespace {

class Semaphore : public ::testing::Test {
protected:
    // A count of 1 means one down takes the semaphore, and down_trylock then returns 1 for
    // failure.
    void SetUp() override { sema_init(&sem_, 1); }
    // Clears the pending signal so that a failed test cannot leave it set for the next one.
    void TearDown() override { lsim_set_signal_pending(0); }
    struct semaphore sem_;
};

TEST_F(Semaphore, CountsHolders) {
    EXPECT_EQ(down_interruptible(&sem_), 0);
    EXPECT_EQ(down_trylock(&sem_), 1);
    up(&sem_);
    EXPECT_EQ(down_trylock(&sem_), 0);
    up(&sem_);
}

TEST_F(Semaphore, AFreeSemaphoreIsTakenEvenWithASignalPending) {
    lsim_set_signal_pending(1);
    EXPECT_EQ(down_interruptible(&sem_), 0);
    up(&sem_);
}

TEST_F(Semaphore, AWaitWithASignalPendingIsInterrupted) {
    down(&sem_);
    lsim_set_signal_pending(1);
    EXPECT_EQ(down_interruptible(&sem_), -EINTR);
    lsim_set_signal_pending(0);
    up(&sem_);
    EXPECT_EQ(down_trylock(&sem_), 0);
}

TEST_F(Semaphore, ABlockedWaiterWakesWhenSignalled) {
    down(&sem_);
    std::atomic<int> result{1};
    std::atomic<task_struct*> task{nullptr};
    std::thread waiter([&] {
        task = lsim_current();
        result = down_interruptible(&sem_);
    });
    // Waits until the waiter has really blocked, so that the signal reaches a sleeping task and
    // not one that has not yet started to wait.
    while (lsim_blocked_tasks() == 0)
        std::this_thread::yield();
    // The signal goes to the waiter's task, not to the test thread, which is why the waiter
    // publishes lsim_current() before it waits.
    lsim_set_task_signal_pending(task, 1);
    waiter.join();
    EXPECT_EQ(result, -EINTR);
    up(&sem_);
}

TEST_F(Semaphore, UpWakesABlockedWaiter) {
    down(&sem_);
    std::atomic<int> result{1};
    std::thread waiter([&] { result = down_interruptible(&sem_); });
    while (lsim_blocked_tasks() == 0)
        std::this_thread::yield();
    EXPECT_EQ(result, 1);
    up(&sem_);
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lsim_blocked_tasks(), 0u);
    // The woken waiter now holds the semaphore, so the trylock fails until the final up.
    EXPECT_EQ(down_trylock(&sem_), 1);
    up(&sem_);
}

} // namespace
