// Port I/O routed to the port ranges that the host mapped.
#include <cstring>
#include <vector>

#include "wdm_internal.hpp"

namespace {

// One mapped port window: ports base through base + length - 1 reach ops with ctx; the handlers
// are copied by value, and ctx is kept as given.
struct Range {
    uint32_t base;
    uint32_t length;
    wdm_port_ops ops;
    void* ctx;
};

// Allocated on the heap and never destroyed, so the lock stays usable by calls made while static
// objects are being torn down.
std::mutex& ranges_lock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// The window list is made and kept the same way; every access to it holds ranges_lock().
std::vector<Range>& ranges() {
    static std::vector<Range>& r = *new std::vector<Range>;
    return r;
}

// Copies the first window, in mapping order, that holds port, so the handler runs after the lock
// is dropped. Subtracting base avoids adding length, so no sum can wrap: base 0xC000, length 0x40
// and port 0xC010 give offset 0x10.
bool find(const void* port, Range* range, uint16_t* offset) {
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(port));
    std::lock_guard<std::mutex> guard(ranges_lock());
    for (const Range& r : ranges()) {
        if (address >= r.base && address - r.base < r.length) {
            *range = r;
            *offset = static_cast<uint16_t>(address - r.base);
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

void wdm_port_map(uint32_t base, uint32_t length, const wdm_port_ops* ops, void* ctx) {
    std::lock_guard<std::mutex> guard(ranges_lock());
    ranges().push_back(Range{base, length, *ops, ctx});
}

void wdm_port_unmap_all(void) {
    std::lock_guard<std::mutex> guard(ranges_lock());
    ranges().clear();
}

// Unmapped ports, and windows without a read16 handler, read as all ones.
USHORT READ_PORT_USHORT(PUSHORT port) {
    Range r;
    uint16_t offset;
    if (find(port, &r, &offset) && r.ops.read16)
        return r.ops.read16(r.ctx, offset);
    return 0xFFFF;
}

void WRITE_PORT_USHORT(PUSHORT port, USHORT value) {
    Range r;
    uint16_t offset;
    if (find(port, &r, &offset) && r.ops.write16)
        r.ops.write16(r.ctx, offset, value);
}

ULONG READ_PORT_ULONG(PULONG port) {
    Range r;
    uint16_t offset;
    if (find(port, &r, &offset) && r.ops.read32)
        return r.ops.read32(r.ctx, offset);
    return 0xFFFFFFFFu;
}

void WRITE_PORT_ULONG(PULONG port, ULONG value) {
    Range r;
    uint16_t offset;
    if (find(port, &r, &offset) && r.ops.write32)
        r.ops.write32(r.ctx, offset, value);
}

// The processor's string instructions take a buffer at any address: the words are copied as
// bytes.
void READ_PORT_BUFFER_ULONG(PULONG port, PULONG buffer, ULONG count) {
    // Reads the same port count times and stores each word with memcpy, so buffer need not be
    // aligned; a count of 0 touches nothing.
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    for (ULONG i = 0; i < count; ++i) {
        const ULONG value = READ_PORT_ULONG(port);
        std::memcpy(bytes + i * sizeof value, &value, sizeof value);
    }
}

void WRITE_PORT_BUFFER_ULONG(PULONG port, PULONG buffer, ULONG count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    for (ULONG i = 0; i < count; ++i) {
        ULONG value;
        std::memcpy(&value, bytes + i * sizeof value, sizeof value);
        WRITE_PORT_ULONG(port, value);
    }
}

} // extern "C"
