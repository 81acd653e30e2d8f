#include "registry_calls.hpp"

#include "pc.hpp"

#include <mutex>

namespace {

struct Recorder {
    std::mutex lock;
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
}

long registry_injected_fault(const char* function) {
    return win32::call_fails(function) ? static_cast<long>(GetLastError()) : 0;
}

long registry_record(RegistryCall call) {
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.push_back(call);
    return call.result;
}
