#include "registry_calls.hpp"

#include <map>
#include <mutex>

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<RegistryCall> calls;
    std::map<std::string, long> faults;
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

void registry_fail_next(const std::string& function, long error) {
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().faults[function] = error;
}

long registry_injected_fault(const std::string& function) {
    std::lock_guard<std::mutex> guard(recorder().lock);
    auto found = recorder().faults.find(function);
    if (found == recorder().faults.end())
        return 0;
    long error = found->second;
    recorder().faults.erase(found);
    return error;
}

long registry_record(RegistryCall call) {
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.push_back(call);
    return call.result;
}
