// Memory descriptor lists. The requestor's virtual address in an MDL lies in an address space that
// the driver's worker thread does not see (here: addresses nothing is mapped at), so a driver
// must reach the data through the MDL's system mapping, as on Windows.
#include <atomic>
#include <cstdlib>

#include "wdm_internal.hpp"

namespace {

constexpr uintptr_t page_size = 4096;
// Where the requestors' buffers appear to lie: user space of another process, never mapped here.
constexpr uintptr_t requestor_space = 0x00007F5000000000ull;
constexpr uintptr_t requestor_stride = 0x100000;

struct DescribedMdl {
    MDL mdl;
    void* system; // what the mapping into system space gives
};

std::atomic<uintptr_t> next_requestor_buffer{0};

} // namespace

namespace wdm {

PMDL mdl_describe(void* buffer, ULONG length, bool requestor) {
    auto* d = static_cast<DescribedMdl*>(std::calloc(1, sizeof(DescribedMdl)));
    if (!d)
        bugcheck("no memory for an MDL of the I/O manager");
    const uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t offset = address % page_size;
    d->mdl.Size = static_cast<CSHORT>(sizeof(MDL));
    d->mdl.ByteOffset = static_cast<ULONG>(offset);
    d->mdl.ByteCount = length;
    d->system = buffer;
    if (requestor) {
        const uintptr_t slot = next_requestor_buffer++ % 4096;
        d->mdl.StartVa = reinterpret_cast<PVOID>(requestor_space + slot * requestor_stride);
    } else {
        d->mdl.StartVa = reinterpret_cast<PVOID>(address - offset);
        d->mdl.MappedSystemVa = buffer;
        d->mdl.MdlFlags = MDL_SOURCE_IS_NONPAGED_POOL;
    }
    return &d->mdl;
}

void mdl_free(PMDL mdl) {
    std::free(reinterpret_cast<DescribedMdl*>(mdl));
}

} // namespace wdm

extern "C" {

PVOID MmGetSystemAddressForMdlSafe(PMDL mdl, MM_PAGE_PRIORITY) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "MmGetSystemAddressForMdlSafe");
    if (mdl->MdlFlags & (MDL_MAPPED_TO_SYSTEM_VA | MDL_SOURCE_IS_NONPAGED_POOL))
        return mdl->MappedSystemVa;
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_MAP_MDL, &status))
        return nullptr;
    mdl->MappedSystemVa = reinterpret_cast<DescribedMdl*>(mdl)->system;
    mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    return mdl->MappedSystemVa;
}

} // extern "C"
