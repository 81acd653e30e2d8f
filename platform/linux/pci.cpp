// The PCI bus of the kernel stand-in: devices, drivers and their binding, configuration space,
// claims on port and memory ranges, and the card's function wired to the card model.
#include <linux/errno.h>
#include <linux/ioport.h>
#include <linux/pci.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus_checks.hpp"
#include "card_model.h"
#include "debug_checks.hpp"
#include "faults_internal.hpp"
#include "irq_internal.hpp"
#include "lsim/card_ports.h"
#include "lsim/dma_host.h"
#include "lsim/io_bus.h"
#include "lsim/pci_host.h"

namespace {

// One function on the simulated bus: a card function when card is set, else the bridge. Each is
// held by unique_ptr, so the address of dev stays fixed as functions grows, and function_of finds
// the function by that address.
struct sim_function {
    pci_dev dev{};
    pci_bus bus{};
    struct card* card = nullptr;
    std::map<int, u32> config; // configuration dwords by offset
    // Read with operator[], so reading an offset never written yields 0 and adds the entry.
    std::map<u32, u32> window; // the bridge's BAR0 window registers
    pci_driver* driver = nullptr;
    int probe_result = -ENODEV; // no driver probed it yet
    bool enabled = false;
    // Where the card's blocks were put on the buses; 0: not mapped.
    unsigned long ctrl_ports = 0, sd_ports = 0;
    uint64_t card_window = 0;
    // Set by pci_set_master; until then card_dma_target refuses every DMA of the card.
    bool master = false;
};

// Recursive because a driver's probe runs under it from try_bind and may call request_region or
// request_mem_region, which take it again.
std::recursive_mutex pci_mutex;
std::vector<std::unique_ptr<sim_function>> functions;
std::vector<pci_driver*> drivers;
// Offset to pcibios error for the next config access at that exact offset; config_fault removes
// each one when it is taken.
std::map<int, int> config_read_faults;
std::map<int, int> config_write_faults;

struct claims {
    std::map<resource_size_t, std::unique_ptr<resource>> ranges; // start -> claim

    // Refuses an empty range or one overlapping any claim, with inclusive ends: after 0xE000 with
    // 0x40 bytes (0xE000 to 0xE03F), a claim at 0xE03F fails and one at 0xE040 succeeds.
    resource* claim(resource_size_t start, resource_size_t n, const char* name,
                    unsigned long flags) {
        if (n == 0)
            return nullptr;
        for (const auto& [s, r] : ranges)
            if (start <= r->end && r->start <= start + n - 1)
                return nullptr;
        // A held claim with the same start always overlaps, so reaching here means this slot is
        // new.
        auto& r = ranges[start];
        r.reset(new resource{start, start + n - 1, name, flags});
        return r.get();
    }
};

claims io_claims;
claims mem_claims;

sim_function* function_of(const pci_dev* dev) {
    for (auto& f : functions)
        if (&f->dev == dev)
            return f.get();
    return nullptr;
}

// The first function without a card; lsim_pci_add_card reuses it, so at most one bridge is made.
sim_function* the_bridge() {
    for (auto& f : functions)
        if (!f->card)
            return f.get();
    return nullptr;
}

bool matches(const pci_device_id& id, const pci_dev& dev) {
    return (id.vendor == PCI_ANY_ID || id.vendor == dev.vendor) &&
           (id.device == PCI_ANY_ID || id.device == dev.device);
}

// Skips bound functions and the bridge, walks the table until a zero vendor, and probes only at
// the first matching entry. A failed probe keeps its result and leaves the function unbound, so a
// later driver may still try it.
void try_bind(sim_function& f, pci_driver* drv) {
    if (f.driver || !f.card)
        return;
    for (const pci_device_id* id = drv->id_table; id && id->vendor; ++id) {
        if (matches(*id, f.dev)) {
            f.probe_result = drv->probe(&f.dev, id);
            if (f.probe_result == 0)
                f.driver = drv;
            return;
        }
    }
}

// Ends are inclusive: start 0xE000 with length 0x40 gives end 0xE03F. A BAR of kind none leaves
// the resource zeroed from construction.
void set_bar(pci_dev& dev, int i, const lsim_bar& bar) {
    if (bar.kind == LSIM_BAR_NONE)
        return;
    dev.resource[i].start = bar.start;
    dev.resource[i].end = bar.start + bar.len - 1;
    dev.resource[i].flags = bar.kind == LSIM_BAR_IO ? IORESOURCE_IO : IORESOURCE_MEM;
}

uint32_t bridge_read(void* ctx, uint32_t off, unsigned int) {
    return static_cast<sim_function*>(ctx)->window[off];
}

void bridge_write(void* ctx, uint32_t off, uint32_t value, unsigned int) {
    static_cast<sim_function*>(ctx)->window[off] = value;
}

// Only a rise raises the line; a line kept high is served again through card_line_level, which
// map_card installs as the level source.
void card_line_changed(void* ctx, int level) {
    if (level)
        lsim::raise_irq(static_cast<sim_function*>(ctx)->dev.irq);
}

int card_line_level(void* ctx) {
    return card_irq_line(static_cast<sim_function*>(ctx)->card);
}

// The card reaches host memory only as a bus master, and only what the driver mapped.
void* card_dma_target(void* ctx, uint32_t bus, uint32_t size, int device_writes) {
    if (!static_cast<sim_function*>(ctx)->master)
        return nullptr;
    return lsim_dma_resolve(bus, size, device_writes);
}

// The port blocks are recorded only when BAR 0 is I/O and the mapping succeeds, and the window
// only with a nonzero BAR 2 address, so unmap_card undoes just what was mapped. The hooks get &f,
// which lsim_pci_remove_all unmaps before destroying it.
void map_card(sim_function& f, const lsim_pci_card_config& cfg) {
    if (cfg.bar[0].kind == LSIM_BAR_IO &&
        lsim_card_map_ports(f.card, cfg.bar[0].start, cfg.bar[1].start) == 0) {
        f.ctrl_ports = cfg.bar[0].start;
        f.sd_ports = cfg.bar[1].start;
    }
    if (cfg.bar[2].kind == LSIM_BAR_MEM && cfg.bar[2].start &&
        lsim_card_map_window(f.card, cfg.bar[2].start) == 0)
        f.card_window = cfg.bar[2].start;
    card_set_irq_handler(f.card, card_line_changed, &f);
    card_set_dma_resolver(f.card, card_dma_target, &f);
    lsim::set_irq_level_source(cfg.irq, card_line_level, &f);
}

// The card's hooks are cleared first so that it can no longer call back into f.
void unmap_card(sim_function& f) {
    card_set_irq_handler(f.card, nullptr, nullptr);
    card_set_dma_resolver(f.card, nullptr, nullptr);
    lsim::clear_irq_level_source(f.dev.irq);
    if (f.ctrl_ports)
        lsim_card_unmap_ports(f.ctrl_ports, f.sd_ports);
    if (f.card_window)
        lsim_card_unmap_window(f.card_window);
}

// The bridge has no card; its BAR 0 registers, when it is a memory BAR with a nonzero start and
// length, are served from the window map.
sim_function& add_bridge(const lsim_pci_card_config& cfg) {
    functions.push_back(std::make_unique<sim_function>());
    sim_function& b = *functions.back();
    b.dev.vendor = cfg.bridge_vendor;
    b.dev.device = cfg.bridge_device;
    // Vendor in the low half, device in the high: vendor 0x1234 with device 0x5678 gives
    // 0x56781234.
    b.config[PCI_VENDOR_ID] = cfg.bridge_vendor | static_cast<u32>(cfg.bridge_device) << 16;
    set_bar(b.dev, 0, cfg.bridge_bar0);
    if (cfg.bridge_bar0.kind == LSIM_BAR_MEM && cfg.bridge_bar0.start && cfg.bridge_bar0.len) {
        lsim_io_handler ops{bridge_read, bridge_write, &b};
        lsim_io_map_memory(cfg.bridge_bar0.start, cfg.bridge_bar0.len, &ops);
    }
    return b;
}

// Faults are one-shot and keyed by the exact offset passed, not the aligned dword; 0 means none.
int config_fault(std::map<int, int>& faults, int where) {
    auto it = faults.find(where);
    if (it == faults.end())
        return 0;
    int err = it->second;
    faults.erase(it);
    return err;
}

// An offset within a dword shifts it down: with 0x56781234 stored at 0, where 2 returns 0x5678 in
// the low bits, which the word read keeps. An unknown device reads all ones.
u32 config_read(const pci_dev* dev, int where) {
    sim_function* f = function_of(dev);
    if (!f)
        return 0xFFFFFFFFu;
    auto it = f->config.find(where & ~3);
    u32 dword = it == f->config.end() ? 0 : it->second;
    return dword >> (8 * (where & 3));
}

// The access must lie within one claim from its first to its last byte: a 4-byte read at 0xE03E
// ends at 0xE041 and falls outside a claim ending at 0xE03F.
bool claimed(const claims& c, uint64_t address, unsigned width) {
    for (const auto& [start, r] : c.ranges)
        if (start <= address && address + width - 1 <= r->end)
            return true;
    return false;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

namespace lsim {

// Looks for a card BAR of the matching kind holding the address; bridge BARs and addresses in no
// BAR go unchecked. The first BAR found decides: the device must be enabled and the whole access
// claimed, else kernel_bug is called.
void check_bar_access(bus kind, uint64_t address, unsigned width, const char* call) {
    const unsigned long flag = kind == bus::ports ? IORESOURCE_IO : IORESOURCE_MEM;
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    for (const auto& f : functions) {
        for (const resource& bar : f->dev.resource) {
            if (!f->card || !(bar.flags & flag) || address < bar.start || address > bar.end)
                continue;
            const std::string where = std::string(call) + " at " + hex(address);
            if (!f->enabled)
                kernel_bug("PCI BAR access before pci_enable_device: " + where);
            if (!claimed(kind == bus::ports ? io_claims : mem_claims, address, width))
                kernel_bug("access to a region that was not requested: " + where);
            return;
        }
    }
}

} // namespace lsim

extern "C" {

void lsim_pci_default_config(lsim_pci_card_config* cfg, uint16_t vendor, uint16_t device) {
    *cfg = {};
    cfg->vendor = vendor;
    cfg->device = device;
    cfg->bar[0] = {LSIM_BAR_IO, 0xE000, 0x40};
    cfg->bar[1] = {LSIM_BAR_IO, 0xE100, 0x80};
    cfg->bar[2] = {LSIM_BAR_MEM, 0xFEB00000u, 0x200};
    cfg->irq = 300;
    cfg->with_bridge = 1;
    cfg->bridge_vendor = 0x10B5;
    cfg->bridge_device = 0x8112;
    cfg->bridge_bar0 = {LSIM_BAR_MEM, 0xFEA00000u, 0x2000};
}

// An existing bridge is reused and one is made only if asked for; bus.self points at it only for
// cards that asked.
pci_dev* lsim_pci_add_card(struct card* card, const lsim_pci_card_config* cfg) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    sim_function* bridge = the_bridge();
    if (cfg->with_bridge && !bridge)
        bridge = &add_bridge(*cfg);
    functions.push_back(std::make_unique<sim_function>());
    sim_function& f = *functions.back();
    f.card = card;
    f.dev.vendor = cfg->vendor;
    f.dev.device = cfg->device;
    f.dev.irq = cfg->irq;
    f.config[PCI_VENDOR_ID] = cfg->vendor | static_cast<u32>(cfg->device) << 16;
    f.bus.self = cfg->with_bridge ? &bridge->dev : nullptr;
    f.dev.bus = &f.bus;
    for (int i = 0; i < 3; ++i)
        set_bar(f.dev, i, cfg->bar[i]);
    // The card is wired before binding, so a probe already finds its ports, window and interrupt
    // level source.
    map_card(f, *cfg);
    // Once a driver binds, try_bind returns early for the rest, so the first driver whose probe
    // succeeds keeps the card.
    for (pci_driver* drv : drivers)
        try_bind(f, drv);
    return &f.dev;
}

// No driver's remove is called; each card's hooks and mappings, and the bridge's window mapping,
// are undone before the functions are destroyed, and pending config faults are dropped.
void lsim_pci_remove_all(void) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    for (auto& f : functions) {
        if (f->card)
            unmap_card(*f);
        else if (f->dev.resource[0].flags & IORESOURCE_MEM && f->dev.resource[0].start)
            lsim_io_unmap_memory(f->dev.resource[0].start);
    }
    functions.clear();
    config_read_faults.clear();
    config_write_faults.clear();
}

// -ENODEV for an unknown or unbound device; a driver without suspend counts as success.
int lsim_pci_suspend(pci_dev* dev) {
    sim_function* f = function_of(dev);
    if (!f || !f->driver)
        return -ENODEV;
    if (!f->driver->suspend)
        return 0;
    return f->driver->suspend(dev, pm_message_t{2});
}

int lsim_pci_probe_result(const pci_dev* dev) {
    sim_function* f = function_of(dev);
    return f ? f->probe_result : -ENODEV;
}

int lsim_pci_is_bound(const pci_dev* dev) {
    sim_function* f = function_of(dev);
    return f && f->driver ? 1 : 0;
}

int lsim_pci_is_enabled(const pci_dev* dev) {
    sim_function* f = function_of(dev);
    return f && f->enabled ? 1 : 0;
}

int lsim_pci_is_master(const pci_dev* dev) {
    sim_function* f = function_of(dev);
    return f && f->master ? 1 : 0;
}

void lsim_pci_fail_config_read(int where, int pcibios_err) {
    config_read_faults[where] = pcibios_err;
}

void lsim_pci_fail_config_write(int where, int pcibios_err) {
    config_write_faults[where] = pcibios_err;
}

uint32_t lsim_pci_bridge_config(int where) {
    sim_function* b = the_bridge();
    return b ? config_read(&b->dev, where) : 0xFFFFFFFFu;
}

uint32_t lsim_pci_bridge_window_read(uint32_t offset) {
    sim_function* b = the_bridge();
    return b ? b->window[offset] : 0xFFFFFFFFu;
}

void lsim_pci_bridge_window_write(uint32_t offset, uint32_t value) {
    if (sim_function* b = the_bridge())
        b->window[offset] = value;
}

int lsim_ioport_claims(void) {
    return static_cast<int>(io_claims.ranges.size());
}

int lsim_iomem_claims(void) {
    return static_cast<int>(mem_claims.ranges.size());
}

// Binds the new driver to every unbound card function already on the bus; always returns 0.
int pci_register_driver(pci_driver* drv) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    drivers.push_back(drv);
    for (auto& f : functions)
        try_bind(*f, drv);
    return 0;
}

// remove runs without the bus lock, as the kernel's does: it may wait for the driver's own
// work, which reaches the device's registers meanwhile.
void pci_unregister_driver(pci_driver* drv) {
    // Functions stay bound while remove runs, and each is unbound only after its remove returns;
    // the driver leaves the list last.
    std::vector<pci_dev*> bound;
    {
        std::lock_guard<std::recursive_mutex> lock(pci_mutex);
        for (auto& f : functions)
            if (f->driver == drv)
                bound.push_back(&f->dev);
    }
    for (pci_dev* dev : bound) {
        if (drv->remove)
            drv->remove(dev);
        std::lock_guard<std::recursive_mutex> lock(pci_mutex);
        for (auto& f : functions)
            if (&f->dev == dev)
                f->driver = nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    for (auto it = drivers.begin(); it != drivers.end(); ++it) {
        if (*it == drv) {
            drivers.erase(it);
            break;
        }
    }
}

// An injected fault fails the call before anything changes; a pci_dev not made here still
// succeeds.
int pci_enable_device(pci_dev* dev) {
    if (int err = lsim::take_fault(lsim::fault::enable_device))
        return err;
    if (sim_function* f = function_of(dev))
        f->enabled = true;
    return 0;
}

void pci_disable_device(pci_dev* dev) {
    if (sim_function* f = function_of(dev))
        f->enabled = false;
}

void pci_set_master(pci_dev* dev) {
    if (sim_function* f = function_of(dev))
        f->master = true;
}

// The mask is ignored; only an injected fault can make it fail.
int pci_set_dma_mask(pci_dev*, u64) {
    return lsim::take_fault(lsim::fault::dma_mask);
}

int pci_set_consistent_dma_mask(pci_dev*, u64) {
    return 0;
}

int pci_read_config_word(const pci_dev* dev, int where, u16* val) {
    // A failed read still stores all ones, and the pcibios error is returned.
    if (int err = config_fault(config_read_faults, where)) {
        *val = 0xFFFF;
        return err;
    }
    *val = static_cast<u16>(config_read(dev, where));
    return PCIBIOS_SUCCESSFUL;
}

int pci_read_config_dword(const pci_dev* dev, int where, u32* val) {
    if (int err = config_fault(config_read_faults, where)) {
        *val = 0xFFFFFFFFu;
        return err;
    }
    *val = config_read(dev, where);
    return PCIBIOS_SUCCESSFUL;
}

int pci_write_config_dword(const pci_dev* dev, int where, u32 val) {
    if (int err = config_fault(config_write_faults, where))
        return err;
    sim_function* f = function_of(dev);
    if (!f)
        return PCIBIOS_DEVICE_NOT_FOUND;
    // The whole dword is stored at the aligned offset, whatever the low bits of where.
    f->config[where & ~3] = val;
    return PCIBIOS_SUCCESSFUL;
}

// Null for a zero length or a range overlapping a held claim.
resource* request_region(resource_size_t start, resource_size_t n, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    return io_claims.claim(start, n, name, IORESOURCE_IO);
}

// Released by start alone; the length is ignored, and an unknown start changes nothing.
void release_region(resource_size_t start, resource_size_t) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    io_claims.ranges.erase(start);
}

resource* request_mem_region(resource_size_t start, resource_size_t n, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    return mem_claims.claim(start, n, name, IORESOURCE_MEM);
}

void release_mem_region(resource_size_t start, resource_size_t) {
    std::lock_guard<std::recursive_mutex> lock(pci_mutex);
    mem_claims.ranges.erase(start);
}

} // extern "C"
