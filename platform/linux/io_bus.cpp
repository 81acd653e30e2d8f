// Port and memory buses of the simulated PC, and the driver's accesses to them.
#include <asm/io.h>

#include "bus_checks.hpp"
#include "lsim/io_bus.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>

namespace {

struct Range {
    uint64_t len;
    lsim_io_handler handler;
};

// A driver's mapping of physical memory: a private block whose addresses stand for the
// physical range, so that pointer arithmetic of the driver stays within one object.
struct Remap {
    uint64_t phys;
    size_t len;
};

struct Buses {
    std::mutex lock;
    std::map<uint64_t, Range> ports;
    std::map<uint64_t, Range> memory;
    std::map<const volatile char*, Remap> remaps;
};

// Function-local static, so every map and the lock that guards all three are built on first use.
Buses& buses() {
    static Buses b;
    return b;
}

// Width 4 is handled apart because shifting 1u by 32 is undefined; width 2 gives (1 << 16) - 1 =
// 0xFFFF.
uint32_t all_ones(unsigned width) {
    return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

// Rejects an empty range or one whose end wraps past 2^64, then any overlap. Example: with [0x100,
// 0x140) mapped, base 0x13F len 4 finds no later range, but the previous one ends at 0x140 >
// 0x13F, so -1. The handler is copied, so the caller's struct need not outlive the call.
int map_range(std::map<uint64_t, Range>& ranges, uint64_t base, uint64_t len,
              const lsim_io_handler* handler) {
    if (len == 0 || base + len < base)
        return -1;
    std::lock_guard<std::mutex> guard(buses().lock);
    auto next = ranges.lower_bound(base);
    if (next != ranges.end() && next->first < base + len)
        return -1;
    if (next != ranges.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second.len > base)
            return -1;
    }
    ranges.emplace(base, Range{len, *handler});
    return 0;
}

// Only a range starting exactly at base is removed; any other address changes nothing.
void unmap_range(std::map<uint64_t, Range>& ranges, uint64_t base) {
    std::lock_guard<std::mutex> guard(buses().lock);
    ranges.erase(base);
}

// The device at address and its offset there; false where nothing answers.
bool find(std::map<uint64_t, Range>& ranges, uint64_t address, unsigned width,
          lsim_io_handler* handler, uint32_t* offset) {
    // upper_bound then prev picks the last range starting at or below address, and the whole
    // access must fit in it. Example: range 0x100 of length 0x40, a 4-byte access at 0x13E ends at
    // 0x142 > 0x140, so nothing answers.
    std::lock_guard<std::mutex> guard(buses().lock);
    auto after = ranges.upper_bound(address);
    if (after == ranges.begin())
        return false;
    auto at = std::prev(after);
    if (address + width > at->first + at->second.len)
        return false;
    *handler = at->second.handler;
    *offset = static_cast<uint32_t>(address - at->first);
    return true;
}

std::map<uint64_t, Range>& ranges_of(lsim::bus kind) {
    return kind == lsim::bus::ports ? buses().ports : buses().memory;
}

// The handler was copied out under the lock and runs after it is released, so a handler may itself
// map, unmap or access the buses without deadlocking on the non-recursive mutex.
uint32_t bus_read(lsim::bus kind, uint64_t address, unsigned width, const char* call) {
    lsim::check_bar_access(kind, address, width, call);
    std::map<uint64_t, Range>& ranges = ranges_of(kind);
    lsim_io_handler handler;
    uint32_t offset;
    if (!find(ranges, address, width, &handler, &offset))
        return all_ones(width);
    // Masking keeps a handler that returns wider bits from leaking them into a narrower read.
    return handler.read(handler.ctx, offset, width) & all_ones(width);
}

void bus_write(lsim::bus kind, uint64_t address, uint32_t value, unsigned width, const char* call) {
    lsim::check_bar_access(kind, address, width, call);
    std::map<uint64_t, Range>& ranges = ranges_of(kind);
    lsim_io_handler handler;
    uint32_t offset;
    // A write where nothing answers is dropped.
    if (find(ranges, address, width, &handler, &offset))
        handler.write(handler.ctx, offset, value & all_ones(width), width);
}

// Physical address of a driver's mapped address; false outside every mapping.
bool physical(const volatile void* addr, unsigned width, uint64_t* phys) {
    const auto* at = static_cast<const volatile char*>(addr);
    std::lock_guard<std::mutex> guard(buses().lock);
    auto after = buses().remaps.upper_bound(at);
    if (after == buses().remaps.begin())
        return false;
    auto remap = std::prev(after);
    const size_t offset = static_cast<size_t>(at - remap->first);
    if (offset + width > remap->second.len)
        return false;
    *phys = remap->second.phys + offset;
    return true;
}

// An address outside every ioremap block reads all ones, like an unanswered bus address.
uint32_t mem_read(const volatile void* addr, unsigned width, const char* call) {
    uint64_t phys;
    if (!physical(addr, width, &phys))
        return all_ones(width);
    return bus_read(lsim::bus::memory, phys, width, call);
}

void mem_write(volatile void* addr, uint32_t value, unsigned width, const char* call) {
    uint64_t phys;
    if (physical(addr, width, &phys))
        bus_write(lsim::bus::memory, phys, value, width, call);
}

} // namespace

extern "C" {

int lsim_io_map_ports(unsigned long base, unsigned long len, const lsim_io_handler* handler) {
    return map_range(buses().ports, base, len, handler);
}

int lsim_io_map_memory(uint64_t phys, uint64_t len, const lsim_io_handler* handler) {
    return map_range(buses().memory, phys, len, handler);
}

void lsim_io_unmap_ports(unsigned long base) {
    unmap_range(buses().ports, base);
}

void lsim_io_unmap_memory(uint64_t phys) {
    unmap_range(buses().memory, phys);
}

unsigned int lsim_io_remapped_count(void) {
    std::lock_guard<std::mutex> guard(buses().lock);
    return static_cast<unsigned int>(buses().remaps.size());
}

u8 inb(unsigned long port) {
    return static_cast<u8>(bus_read(lsim::bus::ports, port, 1, "inb"));
}

u16 inw(unsigned long port) {
    return static_cast<u16>(bus_read(lsim::bus::ports, port, 2, "inw"));
}

u32 inl(unsigned long port) {
    return bus_read(lsim::bus::ports, port, 4, "inl");
}

void outb(u8 value, unsigned long port) {
    bus_write(lsim::bus::ports, port, value, 1, "outb");
}

void outw(u16 value, unsigned long port) {
    bus_write(lsim::bus::ports, port, value, 2, "outw");
}

void outl(u32 value, unsigned long port) {
    bus_write(lsim::bus::ports, port, value, 4, "outl");
}

// The zero-filled block is never read or written here; its addresses are only keys translated by
// physical, and calloc keeps distinct mappings from overlapping.
void __iomem* ioremap(phys_addr_t offset, size_t size) {
    if (size == 0)
        return nullptr;
    auto* block = static_cast<char*>(std::calloc(size, 1));
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> guard(buses().lock);
    buses().remaps.emplace(block, Remap{offset, size});
    return block;
}

void __iomem* ioremap_nocache(phys_addr_t offset, size_t size) {
    return ioremap(offset, size);
}

// The entry is erased under the lock but the block is freed after it is released; an address that
// ioremap did not return is left alone and not freed.
void iounmap(volatile void __iomem* addr) {
    {
        std::lock_guard<std::mutex> guard(buses().lock);
        if (buses().remaps.erase(static_cast<const volatile char*>(addr)) == 0)
            return;
    }
    std::free(const_cast<void*>(addr));
}

unsigned int ioread8(const void __iomem* addr) {
    return mem_read(addr, 1, "ioread8");
}

unsigned int ioread16(const void __iomem* addr) {
    return mem_read(addr, 2, "ioread16");
}

unsigned int ioread32(const void __iomem* addr) {
    return mem_read(addr, 4, "ioread32");
}

void iowrite8(u8 value, void __iomem* addr) {
    mem_write(addr, value, 1, "iowrite8");
}

void iowrite16(u16 value, void __iomem* addr) {
    mem_write(addr, value, 2, "iowrite16");
}

void iowrite32(u32 value, void __iomem* addr) {
    mem_write(addr, value, 4, "iowrite32");
}

} // extern "C"
