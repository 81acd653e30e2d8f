#include "pc.hpp"
#include "win32_testing.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

std::mutex pc_mutex;
std::unique_ptr<machine::Machine> loaded;
// The loaded PC for readers: nearly every call asks for it, from any thread, so a PC once loaded
// is handed out without taking the lock.
std::atomic<const machine::Machine*> ready{nullptr};

std::vector<std::function<void()>>& forgetters() {
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

const machine::Machine& pc() {
    if (const machine::Machine* machine = ready.load(std::memory_order_acquire))
        return *machine;
    std::lock_guard<std::mutex> hold(pc_mutex);
    if (!loaded) {
        try {
            loaded = std::make_unique<machine::Machine>(machine::Machine::current());
        } catch (const std::exception& e) {
            // Without its PC no call can keep its contract: stop loudly instead of guessing.
            std::fprintf(stderr, "simulated PC: %s\n", e.what());
            std::exit(70);
        }
    }
    ready.store(loaded.get(), std::memory_order_release);
    return *loaded;
}

bool call_fails(const char* name) {
    const auto& failing = pc().config().failing_calls;
    if (failing.empty())
        return false;
    auto found = failing.find(name);
    if (found == failing.end())
        return false;
    SetLastError(found->second);
    return true;
}

void on_reset(std::function<void()> forget) {
    std::lock_guard<std::mutex> hold(pc_mutex);
    forgetters().push_back(std::move(forget));
}

void reset_process_state() {
    std::vector<std::function<void()>> list;
    {
        std::lock_guard<std::mutex> hold(pc_mutex);
        ready.store(nullptr, std::memory_order_release);
        loaded.reset();
        list = forgetters();
    }
    for (const auto& forget : list)
        forget();
}

} // namespace win32
