/*
 * Keeps one process-wide list of recorded calls behind a single mutex. record_call appends to it,
 * recorded_calls returns a copy taken under the lock, and recorded_calls_clear empties it.
 */
#include "call_record.hpp"

#include "call_record_internal.hpp"

#include <mutex>

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<RecordedCall> calls;
};

// The function-local static builds the recorder on first use, whichever entry point runs first.
Recorder& recorder() {
    static Recorder instance;
    return instance;
}

} // namespace

std::vector<RecordedCall> recorded_calls() {
    std::lock_guard<std::mutex> guard(recorder().lock);
    return recorder().calls;
}

void recorded_calls_clear() {
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.clear();
}

namespace win32 {

uint32_t record_call(const char* function, const std::string& argument, uint32_t result,
                     bool failed) {
    const uint32_t error = failed ? static_cast<uint32_t>(GetLastError()) : 0;
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.push_back({function, argument, result, error});
    return result;
}

} // namespace win32
