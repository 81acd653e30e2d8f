// Streaming DMA mapping over bounce buffers with 32-bit bus addresses, and the bus master's view
// of them.
#include <linux/dma-mapping.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "lsim/dma_host.h"

namespace {

// Bounce buffers sit in a window of the 32-bit bus space, each on its own page-aligned range, with
// an unmapped page between neighbours so that a device running past one is caught.
constexpr uint64_t bus_window_start = 0x10000000;
constexpr uint64_t bus_window_end = 0xFFFFF000;
constexpr uint8_t bounce_poison = 0x6B;

struct Mapping {
    std::vector<uint8_t> bounce;
    void* host;
    const struct scatterlist* list; // the list whose entry this is
    int nents;                      // as the driver mapped the list
    enum dma_data_direction dir;
};

struct Space {
    std::mutex lock;
    std::map<uint32_t, Mapping> by_bus;
    uint64_t next = bus_window_start;
};

Space& space() {
    static Space s;
    return s;
}

[[noreturn]] void driver_fault(const char* what) {
    std::fprintf(stderr, "lsim: DMA driver fault: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

uint64_t page_round(uint64_t n) {
    return (n + 4095) & ~uint64_t(4095);
}

bool towards_device(enum dma_data_direction dir) {
    return dir == DMA_TO_DEVICE || dir == DMA_BIDIRECTIONAL;
}

bool from_device(enum dma_data_direction dir) {
    return dir == DMA_FROM_DEVICE || dir == DMA_BIDIRECTIONAL;
}

// With the lock held: a free bus range of n bytes.
bool take_bus_range(Space& s, size_t n, uint32_t* bus) {
    if (s.next + page_round(n) + 4096 > bus_window_end)
        s.next = bus_window_start; // wrap: ranges left behind have been unmapped or are skipped
    for (uint64_t at = s.next; at + page_round(n) <= bus_window_end; at += 4096) {
        auto above = s.by_bus.lower_bound(static_cast<uint32_t>(at));
        bool free_above = above == s.by_bus.end() || above->first >= at + page_round(n) + 4096;
        bool free_below =
            above == s.by_bus.begin() ||
            std::prev(above)->first + page_round(std::prev(above)->second.bounce.size()) + 4096 <=
                at;
        if (free_above && free_below) {
            *bus = static_cast<uint32_t>(at);
            s.next = at + page_round(n) + 4096;
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

int dma_map_sg(struct device*, struct scatterlist* sg, int nents, enum dma_data_direction dir) {
    if (dir == DMA_NONE || nents <= 0)
        driver_fault("dma_map_sg without a direction or entries");
    Space& s = space();
    std::lock_guard<std::mutex> lock(s.lock);
    struct scatterlist* e = sg;
    for (int i = 0; i < nents; ++i, e = sg_next(e)) {
        if (!e)
            driver_fault("dma_map_sg: the list ends before nents entries");
        uint32_t bus;
        if (e->length == 0 || !take_bus_range(s, e->length, &bus)) {
            // Undo what this call mapped: a failed mapping leaves nothing behind.
            struct scatterlist* u = sg;
            for (int j = 0; j < i; ++j, u = sg_next(u))
                s.by_bus.erase(static_cast<uint32_t>(u->dma_address));
            return 0;
        }
        Mapping m{std::vector<uint8_t>(e->length, bounce_poison), sg_virt(e), sg, nents, dir};
        if (towards_device(dir))
            std::memcpy(m.bounce.data(), m.host, e->length);
        e->dma_address = bus;
        e->dma_length = e->length;
        s.by_bus.emplace(bus, std::move(m));
    }
    return nents;
}

void dma_unmap_sg(struct device*, struct scatterlist* sg, int nents, enum dma_data_direction dir) {
    Space& s = space();
    std::lock_guard<std::mutex> lock(s.lock);
    struct scatterlist* e = sg;
    for (int i = 0; i < nents; ++i, e = sg_next(e)) {
        if (!e)
            driver_fault("dma_unmap_sg: the list ends before nents entries");
        auto it = s.by_bus.find(static_cast<uint32_t>(e->dma_address));
        if (it == s.by_bus.end())
            driver_fault("dma_unmap_sg of an entry that is not mapped");
        Mapping& m = it->second;
        if (m.list != sg || m.nents != nents)
            driver_fault("dma_unmap_sg with another list or count than dma_map_sg had");
        if (m.dir != dir)
            driver_fault("dma_unmap_sg with another direction than dma_map_sg had");
        if (from_device(dir))
            std::memcpy(m.host, m.bounce.data(), m.bounce.size());
        s.by_bus.erase(it);
    }
}

void* lsim_dma_resolve(uint32_t bus, uint32_t size, int device_writes) {
    Space& s = space();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.by_bus.upper_bound(bus);
    if (it == s.by_bus.begin())
        return nullptr;
    --it;
    Mapping& m = it->second;
    uint64_t offset = bus - it->first;
    if (offset + size > m.bounce.size())
        return nullptr;
    if (device_writes ? !from_device(m.dir) : !towards_device(m.dir))
        return nullptr;
    return m.bounce.data() + offset;
}

unsigned int lsim_dma_live_mappings(void) {
    Space& s = space();
    std::lock_guard<std::mutex> lock(s.lock);
    return static_cast<unsigned int>(s.by_bus.size());
}

void lsim_dma_reset(void) {
    Space& s = space();
    std::lock_guard<std::mutex> lock(s.lock);
    s.by_bus.clear();
    s.next = bus_window_start;
}

} // extern "C"
