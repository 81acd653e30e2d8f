// Pool allocation over the C heap, with a count of blocks in use.
#include <atomic>
#include <cstdlib>

#include "wdm_internal.hpp"

namespace {
std::atomic<size_t> blocks{0};
}

extern "C" {

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG) {
    wdm::require_irql_at_most(type == PagedPool ? APC_LEVEL : DISPATCH_LEVEL,
                              "ExAllocatePoolWithTag");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_POOL, &status))
        return nullptr;
    PVOID block = std::malloc(size ? size : 1);
    if (block)
        ++blocks;
    return block;
}

PVOID ExAllocatePool(POOL_TYPE type, SIZE_T size) {
    return ExAllocatePoolWithTag(type, size, 0);
}

void ExFreePoolWithTag(PVOID block, ULONG) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "ExFreePoolWithTag");
    if (!block)
        wdm::bugcheck("BAD_POOL_CALLER: ExFreePool of NULL");
    --blocks;
    std::free(block);
}

void ExFreePool(PVOID block) {
    ExFreePoolWithTag(block, 0);
}

size_t wdm_pool_blocks(void) {
    return blocks;
}

} // extern "C"
