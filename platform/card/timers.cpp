/*
 * Runs a card's delayed functions on the shared virtual clock. start_ns takes a handle from a
 * process-wide registry that maps handles to their Timers, and schedules the static fire with the
 * handle itself as the clock's context, so the clock never holds a pointer to a Timers. When the
 * event falls due, fire looks the handle up and, if its owner still has it, passes run to the
 * owner's runner. run takes the function out of pending_ and drops the handle before calling it,
 * so the function may start or cancel timers. Cancelling or destroying removes both the clock
 * event and the registry entry.
 */
#include "timers.hpp"

#include "vclock.h"

#include <mutex>

namespace card_model {

namespace {

// Handles are unique across all cards, so a timer that fires after its card has gone finds
// nothing here and does nothing.
struct Registry {
    std::mutex lock;
    // Starts at 1 and only grows, so 0 is never handed out and cancel can use it as the spent
    // value.
    uint64_t next = 1;
    std::map<uint64_t, Timers*> owners;
};

// Never destroyed: a driver thread may still run a timer while the process exits.
Registry& registry() {
    static Registry& r = *new Registry;
    return r;
}

Timers* owner_of(uint64_t handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.owners.find(handle);
    return it == r.owners.end() ? nullptr : it->second;
}

} // namespace

Timers::Timers(Runner runner) : runner_(std::move(runner)) {}

Timers::~Timers() {
    for (auto& [handle, pending] : pending_) {
        vclock_cancel(pending.clock_id);
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.owners.erase(handle);
    }
}

uint64_t Timers::start_ns(uint64_t delay_ns, std::function<void()> fn) {
    uint64_t handle;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        handle = r.next++;
        r.owners[handle] = this;
    }
    const uint64_t id = vclock_schedule_ns(delay_ns, &Timers::fire,
                                           reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
    pending_[handle] = Pending{id, std::move(fn)};
    return handle;
}

void Timers::cancel(uint64_t& handle) {
    auto it = pending_.find(handle);
    if (it != pending_.end()) {
        vclock_cancel(it->second.clock_id);
        pending_.erase(it);
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.owners.erase(handle);
    }
    handle = 0;
}

void Timers::fire(void* key) {
    const uint64_t handle = reinterpret_cast<uintptr_t>(key);
    if (Timers* owner = owner_of(handle))
        owner->runner_([owner, handle] { owner->run(handle); });
}

void Timers::run(uint64_t handle) {
    auto it = pending_.find(handle);
    if (it == pending_.end())
        return;
    std::function<void()> fn = std::move(it->second.fn);
    pending_.erase(it);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.owners.erase(handle);
    }
    fn();
}

} // namespace card_model
