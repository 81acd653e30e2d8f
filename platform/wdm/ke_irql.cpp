// IRQL of each thread and the checks of the usual rules.
#include <cstdio>
#include <cstdlib>

#include "wdm_internal.hpp"

namespace {
// Each thread starts at PASSIVE_LEVEL and keeps its own level.
thread_local KIRQL current_irql = PASSIVE_LEVEL;
}

namespace wdm {

// Prints and aborts, so callers never continue after a failed check.
void bugcheck(const char* what) {
    std::fprintf(stderr, "*** STOP: simulated kernel bug check: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void require_irql_at_most(KIRQL max, const char* call) {
    if (current_irql > max) {
        std::string text = std::string("IRQL_NOT_LESS_OR_EQUAL: ") + call + " at IRQL " +
                           std::to_string(current_irql);
        bugcheck(text.c_str());
    }
}

} // namespace wdm

extern "C" {

KIRQL KeGetCurrentIrql(void) {
    return current_irql;
}

void KeRaiseIrql(KIRQL new_irql, PKIRQL old_irql) {
    // Raising to the current level is allowed. Only going below it is a bug check.
    if (new_irql < current_irql)
        wdm::bugcheck("IRQL_NOT_GREATER_OR_EQUAL: KeRaiseIrql below the current IRQL");
    *old_irql = current_irql;
    current_irql = new_irql;
}

void KeLowerIrql(KIRQL new_irql) {
    // Lowering to the same level is allowed.
    if (new_irql > current_irql)
        wdm::bugcheck("IRQL_NOT_LESS_OR_EQUAL: KeLowerIrql above the current IRQL");
    current_irql = new_irql;
}

KIRQL KeRaiseIrqlToDpcLevel(void) {
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    return old;
}

} // extern "C"
