// The one lock and condition under which the simulated kernel's blocking
// primitives wait. Whatever may end a wait (a semaphore released, a signal
// raised) notifies the condition, and each waiter checks its own predicate.
#pragma once

#include <condition_variable>
#include <mutex>

namespace lsim {

std::mutex& wait_lock();
std::condition_variable& wait_changed();

// With wait_lock held: whether a signal is pending.
bool signal_pending_locked();

// Guarded by wait_lock: the tasks asleep in block_until.
extern unsigned blocked_tasks;

// With wait_lock held in lock: sleeps until ready() holds, counted meanwhile as a blocked task
// (lsim_blocked_tasks) so that a test can tell a sleeper from one still on its way.
template <class Ready> void block_until(std::unique_lock<std::mutex>& lock, Ready ready) {
    ++blocked_tasks;
    wait_changed().wait(lock, ready);
    --blocked_tasks;
}

} // namespace lsim
