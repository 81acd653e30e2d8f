// Kernel heap of the kernel stand-in.
#include <linux/slab.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "debug_checks.hpp"
#include "lsim/sim_faults.h"

namespace {

// 0 means no failure is armed; lsim_fail_alloc(n) makes the nth allocation from then on fail,
// once: with 3 the calls step 3 to 2, 2 to 1 and 1 to 0, and only the third returns null.
std::atomic<unsigned int> fail_countdown{0};
std::atomic<long> live_allocs{0};

// The compare-exchange loop gives concurrent callers distinct counts, so only one call sees the
// step from 1 to 0.
bool alloc_should_fail() {
    unsigned int n = fail_countdown.load();
    while (n != 0) {
        if (fail_countdown.compare_exchange_weak(n, n - 1))
            return n == 1;
    }
    return false;
}

} // namespace

namespace lsim {
void reset_alloc_faults() {
    fail_countdown = 0;
}
} // namespace lsim

extern "C" {

void* kmalloc(size_t size, gfp_t flags) {
    if (flags & __GFP_WAIT)
        lsim::assert_may_sleep("kmalloc with GFP_KERNEL");
    if (alloc_should_fail())
        return nullptr;
    // malloc(0) may return null, which would look like a failure, so at least one byte is asked
    // for.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    ++live_allocs;
    std::memset(p, flags & __GFP_ZERO ? 0 : POISON_INUSE, size);
    return p;
}

void* kzalloc(size_t size, gfp_t flags) {
    return kmalloc(size, flags | __GFP_ZERO);
}

void kfree(const void* p) {
    if (!p)
        return;
    --live_allocs;
    std::free(const_cast<void*>(p));
}

void lsim_fail_alloc(unsigned int nth) {
    fail_countdown = nth;
}

long lsim_live_allocs(void) {
    return live_allocs.load();
}

} // extern "C"
