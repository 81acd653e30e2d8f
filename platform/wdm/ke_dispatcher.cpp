// Spin locks, events, waits, fast mutexes and system time on the virtual clock.
#include <algorithm>
#include <chrono>
#include <functional>
#include <sched.h>
#include <thread>
#include <vector>

#include "vclock.h"
#include "wdm_internal.hpp"

namespace {

// NT times count 100-ns units, so a relative timeout of -10000 is 1 ms.
constexpr uint64_t ns_per_unit = 100;    // NT time unit
constexpr ULONG time_increment = 156250; // 15.625 ms in 100-ns units
// The most virtual time a timed wait advances before looking at its object again.
constexpr uint64_t wait_slice_ns = 10 * VCLOCK_NS_PER_MS;

// Marks the calling thread for fast mutex ownership.
thread_local char thread_token;

bool satisfied(DISPATCHER_HEADER* header) {
    return header->SignalState > 0;
}

// A synchronization event resets when a wait consumes it. A notification event stays signalled
// until KeClearEvent.
void consume(DISPATCHER_HEADER* header) {
    if (header->Type == wdm::header_event_sync)
        header->SignalState = 0;
}

// A thread blocked in an untimed wait, and what it waits for.
struct BlockedWait {
    // Points to a predicate in the waiter's stack frame. It is valid only while the entry is in
    // the list, and block_until removes the entry before returning.
    const std::function<bool()>* ready;
    // Only system threads count toward system_threads_blocked.
    bool system_thread;
};

std::vector<BlockedWait>& blocked_waits() {
    static std::vector<BlockedWait>& waits = *new std::vector<BlockedWait>;
    return waits;
}

// Blocks until ready() holds, known to wdm_settle meanwhile. The dispatcher lock is held.
void block_until(std::unique_lock<std::mutex>& guard, const std::function<bool()>& ready) {
    if (ready())
        return;
    auto& waits = blocked_waits();
    waits.push_back(BlockedWait{&ready, wdm::on_system_thread()});
    // The notify lets a wdm_settle waiting on dispatcher_changed recount the blocked threads. The
    // entry is later found by the predicate's address, which is unique while it waits.
    wdm::dispatcher_changed().notify_all();
    wdm::dispatcher_changed().wait(guard, ready);
    waits.erase(std::find_if(waits.begin(), waits.end(),
                             [&](const BlockedWait& w) { return w.ready == &ready; }));
}

// Every system thread waits for something that has not happened. The dispatcher lock is held.
bool system_threads_blocked() {
    unsigned blocked = 0;
    for (const BlockedWait& wait : blocked_waits()) {
        if ((*wait.ready)())
            return false;
        blocked += wait.system_thread;
    }
    return blocked == wdm_threads_running();
}

// A negative value is relative and a positive one is absolute on the virtual clock. -50000 gives
// 5,000,000 ns, and an absolute time already passed gives 0.
uint64_t relative_ns(PLARGE_INTEGER timeout) {
    if (timeout->QuadPart < 0)
        return static_cast<uint64_t>(-timeout->QuadPart) * ns_per_unit;
    const uint64_t absolute = static_cast<uint64_t>(timeout->QuadPart) * ns_per_unit;
    const uint64_t now = vclock_now_ns();
    return absolute > now ? absolute - now : 0;
}

} // namespace

namespace wdm {

std::mutex& dispatcher_lock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// Notified on every change to an event or fast mutex. Every waiter rechecks its own condition
// under dispatcher_lock.
std::condition_variable& dispatcher_changed() {
    static std::condition_variable& changed = *new std::condition_variable;
    return changed;
}

// Advances the virtual clock by ns, with wdm_interrupt_quiesce called on both sides of the sleep.
void let_time_pass(uint64_t ns) {
    wdm_interrupt_quiesce();
    vclock_sleep_ns(ns);
    wdm_interrupt_quiesce();
}

} // namespace wdm

extern "C" {

void KeInitializeSpinLock(PKSPIN_LOCK lock) {
    *lock = 0;
}

void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock) {
    if (KeGetCurrentIrql() < DISPATCH_LEVEL)
        wdm::bugcheck("KeAcquireSpinLockAtDpcLevel below DISPATCH_LEVEL");
    // Spins by atomic exchange and yields the CPU between failed attempts.
    while (__atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) != 0)
        sched_yield();
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock) {
    // The exchange returns the previous value, so 0 means the lock was not held.
    if (__atomic_exchange_n(lock, 0, __ATOMIC_RELEASE) == 0)
        wdm::bugcheck("SPIN_LOCK_NOT_OWNED: release of a free spin lock");
}

void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL old_irql) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "KeAcquireSpinLock");
    // The IRQL is raised before spinning, and KeReleaseSpinLock undoes the two steps in reverse
    // order.
    KeRaiseIrql(DISPATCH_LEVEL, old_irql);
    KeAcquireSpinLockAtDpcLevel(lock);
}

void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL old_irql) {
    KeReleaseSpinLockFromDpcLevel(lock);
    KeLowerIrql(old_irql);
}

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state) {
    event->Header.Type =
        type == SynchronizationEvent ? wdm::header_event_sync : wdm::header_event_notification;
    event->Header.SignalState = state ? 1 : 0;
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY, BOOLEAN) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "KeSetEvent");
    std::lock_guard<std::mutex> guard(wdm::dispatcher_lock());
    // The previous state is returned, and setting an already signalled event only notifies again.
    const LONG previous = event->Header.SignalState;
    event->Header.SignalState = 1;
    wdm::dispatcher_changed().notify_all();
    return previous;
}

void KeClearEvent(PRKEVENT event) {
    std::lock_guard<std::mutex> guard(wdm::dispatcher_lock());
    event->Header.SignalState = 0;
}

LONG KeReadStateEvent(PRKEVENT event) {
    std::lock_guard<std::mutex> guard(wdm::dispatcher_lock());
    return event->Header.SignalState;
}

// A NULL timeout blocks without limit as a wait wdm_settle knows of. A zero timeout polls: its
// deadline is now, so an unsignalled object returns STATUS_TIMEOUT at once. Otherwise the wait
// moves virtual time in slices. For example, with -300000 (30 ms) and no signal, it advances 10 ms
// three times, then times out.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN,
                               PLARGE_INTEGER timeout) {
    const bool polls = timeout && timeout->QuadPart == 0;
    wdm::require_irql_at_most(polls ? DISPATCH_LEVEL : APC_LEVEL, "KeWaitForSingleObject");
    auto* header = static_cast<DISPATCHER_HEADER*>(object);
    std::unique_lock<std::mutex> guard(wdm::dispatcher_lock());
    if (!timeout) {
        block_until(guard, [&] { return satisfied(header); });
        consume(header);
        return STATUS_SUCCESS;
    }
    const uint64_t deadline = vclock_now_ns() + relative_ns(timeout);
    for (;;) {
        if (satisfied(header)) {
            consume(header);
            return STATUS_SUCCESS;
        }
        const uint64_t now = vclock_now_ns();
        if (now >= deadline)
            return STATUS_TIMEOUT;
        // Give running threads a moment of real time, then move virtual time on by a slice.
        if (wdm::dispatcher_changed().wait_for(guard, std::chrono::milliseconds(1),
                                               [&] { return satisfied(header); }))
            continue;
        // The lock is dropped while time passes so other threads can signal the object.
        guard.unlock();
        wdm::let_time_pass(std::min(wait_slice_ns, deadline - now));
        guard.lock();
    }
}

void ExInitializeFastMutex(PFAST_MUTEX mutex) {
    mutex->Header.Type = 0;
    mutex->Header.SignalState = 1;
    // A NULL Owner means free. Owners are identified by the address of the thread's thread_token.
    mutex->Owner = nullptr;
    mutex->OldIrql = PASSIVE_LEVEL;
}

void ExAcquireFastMutex(PFAST_MUTEX mutex) {
    wdm::require_irql_at_most(APC_LEVEL, "ExAcquireFastMutex");
    {
        std::unique_lock<std::mutex> guard(wdm::dispatcher_lock());
        if (mutex->Owner == &thread_token)
            wdm::bugcheck("ExAcquireFastMutex: the fast mutex is already owned by this thread");
        // Waits are registered through block_until, so a thread stuck here counts for wdm_settle.
        block_until(guard, [&] { return mutex->Owner == nullptr; });
        mutex->Owner = &thread_token;
    }
    KIRQL old;
    // The IRQL is raised after the dispatcher lock is dropped. The old IRQL is kept in the mutex
    // for ExReleaseFastMutex to restore.
    KeRaiseIrql(APC_LEVEL, &old);
    mutex->OldIrql = old;
}

void ExReleaseFastMutex(PFAST_MUTEX mutex) {
    if (KeGetCurrentIrql() != APC_LEVEL || mutex->Owner != &thread_token)
        wdm::bugcheck("ExReleaseFastMutex: not owned by this thread at APC_LEVEL");
    const KIRQL old = mutex->OldIrql;
    {
        std::lock_guard<std::mutex> guard(wdm::dispatcher_lock());
        mutex->Owner = nullptr;
        wdm::dispatcher_changed().notify_all();
    }
    KeLowerIrql(old);
}

// Counts registered waiters whose condition does not currently hold, system threads or not.
unsigned wdm_threads_blocked(void) {
    std::lock_guard<std::mutex> guard(wdm::dispatcher_lock());
    unsigned blocked = 0;
    for (const BlockedWait& wait : blocked_waits())
        blocked += !(*wait.ready)();
    return blocked;
}

// Each round waits until every system thread is blocked, then accepts the state only if no
// interrupt arrived since the round began. An interrupt may have woken a thread, so the round
// repeats, up to 1000 times.
void wdm_settle(void) {
    constexpr int rounds_allowed = 1000;
    for (int round = 0; round < rounds_allowed; ++round) {
        const uint64_t interrupts = wdm::interrupts_quiesced();
        {
            std::unique_lock<std::mutex> guard(wdm::dispatcher_lock());
            wdm::dispatcher_changed().wait(guard, system_threads_blocked);
        }
        if (wdm::interrupts_still(interrupts))
            return;
    }
    wdm::bugcheck("wdm_settle: the interrupt line and the system threads keep waking each other");
}

void KeQueryTickCount(PLARGE_INTEGER ticks) {
    // One tick is 15,625,000 ns, so one second of virtual time gives 64 ticks.
    ticks->QuadPart = static_cast<LONGLONG>(vclock_now_ns() / (time_increment * ns_per_unit));
}

ULONG KeQueryTimeIncrement(void) {
    return time_increment;
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER interval) {
    wdm::require_irql_at_most(APC_LEVEL, "KeDelayExecutionThread");
    // No real sleep happens: virtual time moves on by the interval, read as relative or absolute
    // like a timeout.
    wdm::let_time_pass(relative_ns(interval));
    return STATUS_SUCCESS;
}

} // extern "C"
