// The DMA engine of the microSD path: one segment at a time between host memory (reached
// through the kernel stand-in's resolver) and the SD-master's FIFOs, in 512-byte bursts that
// take time on the PCI bus; a finished segment raises the DMA interrupt until acknowledged.
#pragma once

#include "card_model.h"
#include "sd_master.hpp"
#include "timers.hpp"

#include <cstdint>

namespace card_model {

class DmaEngine {
public:
    DmaEngine(Timers& timers, SdMaster& sd);

    void set_address(uint32_t address) { address_ = address; }
    void set_blocks(uint16_t blocks) { blocks_ = blocks; }
    uint32_t address() const { return address_; }
    uint16_t blocks() const { return blocks_; }
    void set_resolver(card_dma_resolver fn, void* ctx) {
        resolver_ = fn;
        resolver_ctx_ = ctx;
    }

    void start(bool to_card);
    void stop();
    void acknowledge() { irq_ = false; }
    // The engine stops moving data until it is stopped (a fault of the hardware).
    void stall() { stalled_ = true; }
    // Data or room appeared in a FIFO.
    void kick();

    bool busy() const { return active_; }
    bool irq() const { return irq_; }

private:
    size_t next_burst() const;
    void burst_done(size_t size);

    Timers& timers_;
    SdMaster& sd_;
    card_dma_resolver resolver_ = nullptr;
    void* resolver_ctx_ = nullptr;
    uint32_t address_ = 0;
    uint16_t blocks_ = 0;

    bool active_ = false;
    bool to_card_ = false;
    bool stalled_ = false;
    bool irq_ = false;
    uint32_t segment_address_ = 0;
    uint32_t length_ = 0;
    uint32_t done_ = 0;
    uint64_t burst_timer_ = 0;
};

} // namespace card_model
