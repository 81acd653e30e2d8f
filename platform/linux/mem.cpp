// Kernel heap and user-space copies of the kernel stand-in.
//
// User space is the set of regions a test registered as the simulated process's memory; a copy
// touches user memory only when its whole range lies inside one region, as a range reaching an
// unmapped page or kernel space fails in the kernel.
#include <linux/slab.h>
#include <linux/uaccess.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "lsim/sim_faults.h"
#include "lsim/user_mem.h"

namespace {

std::atomic<unsigned int> fail_countdown{0};
std::atomic<long> live_allocs{0};
std::atomic<unsigned long> user_copies{0};

std::mutex user_mutex;
std::map<uintptr_t, size_t> user_regions; // start -> length

bool alloc_should_fail() {
    unsigned int n = fail_countdown.load();
    while (n != 0) {
        if (fail_countdown.compare_exchange_weak(n, n - 1))
            return n == 1;
    }
    return false;
}

bool in_user_space(const void* addr, unsigned long size) {
    auto start = reinterpret_cast<uintptr_t>(addr);
    if (start + size < start)
        return false;
    std::lock_guard<std::mutex> lock(user_mutex);
    auto it = user_regions.upper_bound(start);
    if (it == user_regions.begin())
        return false;
    --it;
    return start + size <= it->first + it->second;
}

} // namespace

namespace lsim {
void reset_alloc_faults() {
    fail_countdown = 0;
}
} // namespace lsim

extern "C" {

void* kmalloc(size_t size, gfp_t flags) {
    if (alloc_should_fail())
        return nullptr;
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

int lsim_access_ok(const void* addr, unsigned long size) {
    return size == 0 || in_user_space(addr, size) ? 1 : 0;
}

unsigned long copy_from_user(void* to, const void* from, unsigned long n) {
    if (n == 0)
        return 0;
    if (!in_user_space(from, n))
        return n;
    std::memcpy(to, from, n);
    user_copies += n;
    return 0;
}

unsigned long copy_to_user(void* to, const void* from, unsigned long n) {
    if (n == 0)
        return 0;
    if (!in_user_space(to, n))
        return n;
    std::memcpy(to, from, n);
    user_copies += n;
    return 0;
}

void lsim_user_map(void* addr, size_t len) {
    std::lock_guard<std::mutex> lock(user_mutex);
    user_regions[reinterpret_cast<uintptr_t>(addr)] = len;
}

void lsim_user_unmap(void* addr) {
    std::lock_guard<std::mutex> lock(user_mutex);
    user_regions.erase(reinterpret_cast<uintptr_t>(addr));
}

void lsim_user_unmap_all(void) {
    std::lock_guard<std::mutex> lock(user_mutex);
    user_regions.clear();
}

unsigned long lsim_user_copies(void) {
    return user_copies.load();
}

} // extern "C"
