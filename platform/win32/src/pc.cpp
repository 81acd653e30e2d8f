/*
 * Loads the simulated PC once per process state through a PcCache and exits with status 70 when it
 * cannot be loaded. call_fails turns the PC's configured failing calls into a set last error.
 * Units register forget callbacks with on_reset, and reset_process_state drops the cached PC
 * before it runs every callback.
 */
#include "pc.hpp"
#include "pc_cache.hpp"
#include "win32_testing.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

std::mutex pc_mutex; // guards the forgetters
PcCache<machine::Machine> loaded;

std::vector<std::function<void()>>& forgetters() {
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

const machine::Machine& pc() {
    return loaded.get([] {
        try {
            return machine::Machine::current();
        } catch (const std::exception& e) {
            // Without its PC no call can keep its contract: stop loudly instead of guessing.
            std::fprintf(stderr, "simulated PC: %s\n", e.what());
            // pc() returns a reference, so there is no value to hand back on failure; exiting is
            // the only way out of the lambda.
            std::exit(70);
        }
    });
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
        loaded.reset();
        // The callbacks are copied under the lock and run outside it, so a callback that takes its
        // own lock or registers another one does not deadlock on pc_mutex; the registered list
        // itself is kept for the next reset.
        list = forgetters();
    }
    for (const auto& forget : list)
        forget();
}

} // namespace win32
