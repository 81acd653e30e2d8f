/*
 * Keeps an in-process record of registry calls for tests: recording stays off until
 * registry_calls_clear first runs, after which registry_record appends each call under the lock
 * and registry_calls returns a copy. Injected faults come from the PC's failing-calls
 * configuration, read back through the last error that call_fails sets.
 */
#include "registry_calls.hpp"

#include "pc.hpp"

#include <atomic>
#include <mutex>

namespace {

struct Recorder {
    std::mutex lock;
    std::atomic<bool> on{false};
    std::vector<RegistryCall> calls;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

} // namespace

std::vector<RegistryCall> registry_calls() {
    std::lock_guard<std::mutex> guard(recorder().lock);
    return recorder().calls;
}

void registry_calls_clear() {
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.clear();
    // Clearing also turns recording on; nothing in this code turns it off again.
    recorder().on = true;
}

long registry_injected_fault(const char* function) {
    return win32::call_fails(function) ? static_cast<long>(GetLastError()) : 0;
}

long registry_record(const RegistryCall& call) {
    // The flag is read without the lock, so calls cost no locking while no test has asked for a
    // record.
    if (!recorder().on)
        return call.result;
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.push_back(call);
    return call.result;
}
