/*
 * Keeps the single virtual clock as one lazily built state: the current time, a held flag, a count
 * of sleepers and the pending events ordered by due time, then id. Every entry point takes the
 * state's mutex. advance_to is the one place events run: it steps now to each event's due time
 * before calling its callback, so the callback reads its own time, and it notifies sleepers on
 * each step. While the clock is held, vclock_sleep_ns waits on the condition variable until an
 * advance passes its wake time or the hold ends, and vclock_spend_ns does nothing.
 */
#include "vclock.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct Event {
    vclock_callback callback;
    void* context;
};

// Events are keyed by (due time, id): equal due times run in the order they were scheduled.
struct Clock {
    std::mutex lock;
    std::condition_variable moved;
    uint64_t now = 0;
    uint64_t next_id = 1;
    bool held = false;
    unsigned sleepers = 0;
    std::map<std::pair<uint64_t, uint64_t>, Event> events;
};

Clock& clock_state() {
    static Clock clock;
    return clock;
}

// Runs events due up to target one at a time, with the lock released, so that a callback may
// schedule further events or read the clock.
void advance_to(uint64_t target) {
    Clock& c = clock_state();
    std::unique_lock<std::mutex> guard(c.lock);
    while (!c.events.empty() && c.events.begin()->first.first <= target) {
        auto first = c.events.begin();
        if (first->first.first > c.now)
            c.now = first->first.first;
        Event event = first->second;
        c.events.erase(first);
        c.moved.notify_all();
        guard.unlock();
        event.callback(event.context);
        guard.lock();
    }
    if (target > c.now)
        c.now = target;
    c.moved.notify_all();
}

} // namespace

extern "C" {

uint64_t vclock_now_ns(void) {
    Clock& c = clock_state();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.now;
}

void vclock_advance_ns(uint64_t ns) {
    // Reads now and advances under two separate lock sections; an event scheduled in between with
    // zero delay is due at or before the target, so it still runs.
    advance_to(vclock_now_ns() + ns);
}

void vclock_sleep_ns(uint64_t ns) {
    Clock& c = clock_state();
    std::unique_lock<std::mutex> guard(c.lock);
    const uint64_t wake = c.now + ns;
    if (c.held) {
        ++c.sleepers;
        // Also wakes when the hold is released; the sleeper then advances to its wake time itself.
        c.moved.wait(guard, [&] { return c.now >= wake || !c.held; });
        --c.sleepers;
        if (c.now >= wake)
            return;
    }
    guard.unlock();
    advance_to(wake);
}

void vclock_spend_ns(uint64_t ns) {
    uint64_t target;
    {
        Clock& c = clock_state();
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.held)
            return;
        target = c.now + ns;
    }
    advance_to(target);
}

uint64_t vclock_schedule_ns(uint64_t delay_ns, vclock_callback cb, void* ctx) {
    Clock& c = clock_state();
    std::lock_guard<std::mutex> guard(c.lock);
    const uint64_t id = c.next_id++;
    c.events.emplace(std::make_pair(c.now + delay_ns, id), Event{cb, ctx});
    return id;
}

bool vclock_cancel(uint64_t id) {
    Clock& c = clock_state();
    std::lock_guard<std::mutex> guard(c.lock);
    // A linear scan, because the map is keyed by due time first; ids only grow, so at most one
    // entry matches.
    for (auto it = c.events.begin(); it != c.events.end(); ++it) {
        if (it->first.second == id) {
            c.events.erase(it);
            return true;
        }
    }
    return false;
}

void vclock_hold(bool held) {
    Clock& c = clock_state();
    std::lock_guard<std::mutex> guard(c.lock);
    c.held = held;
    c.moved.notify_all();
}

unsigned vclock_sleepers(void) {
    Clock& c = clock_state();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.sleepers;
}

void vclock_reset(void) {
    Clock& c = clock_state();
    std::lock_guard<std::mutex> guard(c.lock);
    c.now = 0;
    c.held = false;
    c.events.clear();
    c.moved.notify_all();
}

} // extern "C"
