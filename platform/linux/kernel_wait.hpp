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

} // namespace lsim
