// Tasks, pending signals and the sleeping-in-atomic-context check.
#include <cstdio>
#include <cstdlib>

#include "debug_checks.hpp"
#include "kernel_wait.hpp"
#include "lsim/signal.h"
#include "task_internal.hpp"

// After the C++ headers: the kernel's `current` is a macro.
#include <linux/capability.h>
#include <linux/kernel.h>
#include <linux/sched.h>

namespace {

// Builds the context part of the BUG message. Each state prints as 0 or 1, while the spin lock
// count prints in full: two locks held with interrupts on gives "in_atomic(): 1, irqs_disabled():
// 0, in_irq(): 0, spin locks held: 2".
std::string context_of(const task_struct& t) {
    return "in_atomic(): " + std::to_string(t.spin_locks_held ? 1 : 0) +
           ", irqs_disabled(): " + std::to_string(t.irqs_disabled ? 1 : 0) +
           ", in_irq(): " + std::to_string(t.hardirq_depth ? 1 : 0) +
           ", spin locks held: " + std::to_string(t.spin_locks_held);
}

} // namespace

namespace lsim {

task_struct& this_task() {
    // Each thread gets its own task on its first call, with the defaults of task_struct: no signal
    // pending and capable. The reference stays valid for the whole life of the thread.
    thread_local task_struct task;
    return task;
}

void kernel_bug(const std::string& what) {
    std::fprintf(stderr, "BUG: %s\n", what.c_str());
    // The flush pushes the message out before abort ends the process without flushing streams.
    std::fflush(stderr);
    std::abort();
}

bool in_atomic_context() {
    const task_struct& t = this_task();
    // Any one of these counts: a held spin lock, a hard interrupt depth above zero, or a
    // local_irq_save nesting.
    return t.spin_locks_held || t.hardirq_depth || t.irqs_disabled;
}

void assert_may_sleep(const char* call) {
    if (in_atomic_context())
        kernel_bug(std::string("sleeping function called from invalid context: ") + call + " (" +
                   context_of(this_task()) + ")");
}

// The caller must already hold lsim::wait_lock(). Wait predicates run with it held, and
// signal_pending would lock the same non-recursive mutex again.
bool signal_pending_locked() {
    return this_task().signal_pending;
}

} // namespace lsim

extern "C" {

void lsim_might_sleep(const char* call) {
    lsim::assert_may_sleep(call);
}

struct task_struct* lsim_current(void) {
    return &lsim::this_task();
}

int signal_pending(struct task_struct* task) {
    // The field is read under its guard, so this thread sees what lsim_set_task_signal_pending
    // wrote from another thread.
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    return task->signal_pending ? 1 : 0;
}

void lsim_set_task_signal_pending(struct task_struct* task, int pending) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    task->signal_pending = pending != 0;
    // Every sleeper on the shared condition rechecks its predicate. For sleepers in
    // lsim_wait_block that predicate includes the signal, so setting one ends their wait; clearing
    // one only makes them sleep again.
    lsim::wait_changed().notify_all();
}

void lsim_set_signal_pending(int pending) {
    lsim_set_task_signal_pending(lsim_current(), pending);
}

// The capability number is ignored: a task has either every capability or none.
bool capable(int) {
    return lsim::this_task().capable;
}

void lsim_set_capable(int all) {
    lsim::this_task().capable = all != 0;
}

int lsim_signal_is_pending(void) {
    std::lock_guard<std::mutex> guard(lsim::wait_lock());
    return lsim::signal_pending_locked();
}

} // extern "C"
