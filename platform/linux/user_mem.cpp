// The simulated process's memory and the kernel's copies across the user boundary.
//
// A user address is reserved address space that nobody may touch; the bytes live in the
// process's view. The copy calls translate one into the other and stop at the first byte outside
// the buffer, as a copy stops at the first page that faults. A fault on a user address is the
// kernel touching user memory without a copy: it stops the test with a message.
#include <linux/uaccess.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "debug_checks.hpp"
#include "lsim/user_mem.h"

namespace {

struct Buffer {
    size_t len;
    size_t reserved; // bytes of address space held for the user address
    char* view;
};

std::mutex user_mutex;
std::map<uintptr_t, Buffer> buffers; // user address -> buffer
std::atomic<unsigned long> user_copies{0};
struct sigaction earlier_segv;

// The buffer holding addr and addr's offset in it; false outside every buffer.
bool find_locked(uintptr_t addr, Buffer* buffer, size_t* offset) {
    auto after = buffers.upper_bound(addr);
    if (after == buffers.begin())
        return false;
    auto at = std::prev(after);
    if (addr - at->first >= at->second.len)
        return false;
    *buffer = at->second;
    *offset = addr - at->first;
    return true;
}

// Bytes reachable from addr, at most n, and where they are seen.
size_t reachable(const void* addr, unsigned long n, char** view) {
    std::lock_guard<std::mutex> lock(user_mutex);
    Buffer buffer;
    size_t offset;
    if (!find_locked(reinterpret_cast<uintptr_t>(addr), &buffer, &offset))
        return 0;
    *view = buffer.view + offset;
    return std::min<size_t>(n, buffer.len - offset);
}

bool is_user_address(const void* addr) {
    std::unique_lock<std::mutex> lock(user_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    auto a = reinterpret_cast<uintptr_t>(addr);
    auto after = buffers.upper_bound(a);
    return after != buffers.begin() &&
           a - std::prev(after)->first < std::prev(after)->second.reserved;
}

void on_segv(int sig, siginfo_t* info, void* context) {
    if (is_user_address(info->si_addr)) {
        std::fprintf(stderr,
                     "BUG: unable to handle kernel paging request at %p: the kernel touched a "
                     "user address directly, not through copy_from_user or copy_to_user\n",
                     info->si_addr);
        std::fflush(stderr);
        std::abort();
    }
    if (earlier_segv.sa_flags & SA_SIGINFO) {
        earlier_segv.sa_sigaction(sig, info, context);
    } else if (earlier_segv.sa_handler != SIG_DFL && earlier_segv.sa_handler != SIG_IGN) {
        earlier_segv.sa_handler(sig);
    } else {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

void watch_user_faults() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = on_segv;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &earlier_segv);
    });
}

unsigned long count_copied(unsigned long copied, unsigned long n) {
    user_copies += copied;
    return n - copied;
}

} // namespace

extern "C" {

void __user* lsim_user_alloc(size_t len) {
    watch_user_faults();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t reserved = (len + page) / page * page;
    void* user =
        mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (user == MAP_FAILED)
        return nullptr;
    auto* view = static_cast<char*>(std::calloc(len ? len : 1, 1));
    if (!view) {
        munmap(user, reserved);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(user_mutex);
    buffers[reinterpret_cast<uintptr_t>(user)] = Buffer{len, reserved, view};
    return user;
}

void* lsim_user_view(const void __user* addr) {
    char* view = nullptr;
    return reachable(addr, 1, &view) ? view : nullptr;
}

void lsim_user_free(void __user* addr) {
    Buffer buffer;
    {
        std::lock_guard<std::mutex> lock(user_mutex);
        auto it = buffers.find(reinterpret_cast<uintptr_t>(addr));
        if (it == buffers.end())
            return;
        buffer = it->second;
        buffers.erase(it);
    }
    munmap(addr, buffer.reserved);
    std::free(buffer.view);
}

unsigned long lsim_user_copies(void) {
    return user_copies.load();
}

int lsim_access_ok(const void __user* addr, unsigned long size) {
    char* view;
    return size == 0 || reachable(addr, size, &view) == size ? 1 : 0;
}

unsigned long copy_from_user(void* to, const void __user* from, unsigned long n) {
    lsim::assert_may_sleep("copy_from_user");
    char* view = nullptr;
    const size_t copied = reachable(from, n, &view);
    if (copied)
        std::memcpy(to, view, copied);
    // As the kernel does, the part that could not be copied reads as zeros.
    std::memset(static_cast<char*>(to) + copied, 0, n - copied);
    return count_copied(copied, n);
}

unsigned long copy_to_user(void __user* to, const void* from, unsigned long n) {
    lsim::assert_may_sleep("copy_to_user");
    char* view = nullptr;
    const size_t copied = reachable(to, n, &view);
    if (copied)
        std::memcpy(view, from, copied);
    return count_copied(copied, n);
}

} // extern "C"
