// Pool allocation over the C heap, with a count of blocks in use. As on Windows, a block holds
// whatever its last user left there: here always the poison byte, so that a driver that hands
// out a byte it never wrote is seen doing so.
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "wdm_internal.hpp"

namespace {

struct Block {
    PDRIVER_OBJECT owner;
    size_t size;
};

std::mutex& pool_lock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// Every block in use, with the driver whose code allocated it (NULL: the kernel's own callers).
std::unordered_map<void*, Block>& blocks() {
    static auto& in_use = *new std::unordered_map<void*, Block>;
    return in_use;
}

thread_local PDRIVER_OBJECT running_driver;

} // namespace

namespace wdm {

PDRIVER_OBJECT current_driver() {
    return running_driver;
}

DriverScope::DriverScope(PDRIVER_OBJECT driver) : saved_(running_driver) {
    running_driver = driver;
}

DriverScope::~DriverScope() {
    running_driver = saved_;
}

void require_pool_freed(PDRIVER_OBJECT driver) {
    size_t count = 0, bytes = 0;
    {
        std::lock_guard<std::mutex> guard(pool_lock());
        for (const auto& entry : blocks()) {
            if (entry.second.owner == driver) {
                ++count;
                bytes += entry.second.size;
            }
        }
    }
    if (count)
        bugcheck(("DRIVER_VERIFIER_DETECTED_VIOLATION: " + narrow(&driver->DriverName) +
                  " unloaded with " + std::to_string(count) + " pool block(s) of " +
                  std::to_string(bytes) + " byte(s) not freed")
                     .c_str());
}

} // namespace wdm

extern "C" {

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG) {
    wdm::require_irql_at_most(type == PagedPool ? APC_LEVEL : DISPATCH_LEVEL,
                              "ExAllocatePoolWithTag");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_POOL, &status))
        return nullptr;
    PVOID block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    std::memset(block, wdm::poison_byte, size);
    std::lock_guard<std::mutex> guard(pool_lock());
    blocks()[block] = Block{running_driver, size};
    return block;
}

PVOID ExAllocatePool(POOL_TYPE type, SIZE_T size) {
    return ExAllocatePoolWithTag(type, size, 0);
}

void ExFreePoolWithTag(PVOID block, ULONG) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "ExFreePoolWithTag");
    if (!block)
        wdm::bugcheck("BAD_POOL_CALLER: ExFreePool of NULL");
    {
        std::lock_guard<std::mutex> guard(pool_lock());
        if (blocks().erase(block) == 0)
            wdm::bugcheck("BAD_POOL_CALLER: ExFreePool of a block not allocated from pool");
    }
    std::free(block);
}

void ExFreePool(PVOID block) {
    ExFreePoolWithTag(block, 0);
}

size_t wdm_pool_blocks(void) {
    std::lock_guard<std::mutex> guard(pool_lock());
    return blocks().size();
}

size_t wdm_pool_block_size(const void* block) {
    std::lock_guard<std::mutex> guard(pool_lock());
    auto found = blocks().find(const_cast<void*>(block));
    return found == blocks().end() ? 0 : found->second.size;
}

} // extern "C"
