// Fault injection and the counters of what the driver asked the kernel for.
#include <atomic>

#include "wdm_internal.hpp"

namespace {

// A fault stays armed until it fires. skip counts the calls that still pass before the one that
// fails.
struct Fault {
    bool armed;
    unsigned skip;
    NTSTATUS status;
};

std::mutex& faults_lock() {
    // Never destroyed, so system threads still running at process exit find the lock intact.
    static std::mutex& lock = *new std::mutex;
    return lock;
}

Fault faults[WDM_FAULT_COUNT];
std::atomic<unsigned> relations_invalidated{0};
std::atomic<unsigned> hard_errors{0};

} // namespace

namespace wdm {

// Example: injected with skip 2, the first two calls pass and the third fails with the stored
// status. The fault then disarms, so later calls pass again.
bool fault_due(wdm_fault point, NTSTATUS* status) {
    std::lock_guard<std::mutex> guard(faults_lock());
    Fault& f = faults[point];
    if (!f.armed)
        return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    f.armed = false;
    *status = f.status;
    return true;
}

void counters_reset() {
    relations_invalidated = 0;
    hard_errors = 0;
}

void count_relations_invalidated() {
    ++relations_invalidated;
}
void count_hard_error() {
    ++hard_errors;
}

} // namespace wdm

extern "C" {

void wdm_fault_inject(enum wdm_fault point, unsigned skip, NTSTATUS status) {
    std::lock_guard<std::mutex> guard(faults_lock());
    // Replaces any fault already set at this point, whether armed or not.
    faults[point] = Fault{true, skip, status};
}

void wdm_fault_clear(void) {
    std::lock_guard<std::mutex> guard(faults_lock());
    // Fault{} leaves every point unarmed.
    for (Fault& f : faults)
        f = Fault{};
}

unsigned wdm_relations_invalidated(void) {
    return relations_invalidated;
}
unsigned wdm_hard_errors_reported(void) {
    return hard_errors;
}

// Clears each piece of the simulated kernel's shared state in turn, beginning by stopping the
// interrupt thread.
void wdm_kernel_reset(void) {
    wdm::interrupt_thread_stop();
    wdm::registry_reset();
    wdm_port_unmap_all();
    wdm_dbg_clear();
    wdm_fault_clear();
    wdm::counters_reset();
    wdm::children_reset();
}

} // extern "C"
