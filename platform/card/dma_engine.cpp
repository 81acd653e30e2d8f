/*
 * Moves one DMA segment of blocks × 512 bytes between host memory and the SD master's FIFOs. Each
 * burst is started as a timer, and the next one is scheduled when it completes. A burst starts
 * only when the FIFO can take or give the whole burst. kick resumes the transfer after the FIFO
 * changes. The interrupt is raised when the segment finishes, or at once for an empty one.
 */
#include "dma_engine.hpp"

#include <algorithm>

namespace card_model {

namespace {

// 512 bytes make one burst.
constexpr size_t burst_bytes = 512;
// 32-bit PCI at 33 MHz moves about 133 MB/s: 7.5 ns a byte.
uint64_t bus_ns(size_t bytes) {
    // For example, a 512-byte burst takes 512 × 15 / 2 = 3840 ns.
    return bytes * 15 / 2;
}

} // namespace

DmaEngine::DmaEngine(Timers& timers, SdMaster& sd) : timers_(timers), sd_(sd) {}

void DmaEngine::start(bool to_card) {
    // A start while a segment is running is ignored, so the new direction and length are lost.
    if (active_)
        return;
    active_ = true;
    to_card_ = to_card;
    segment_address_ = address_;
    // Zero blocks gives zero length, which finishes at once and raises the interrupt without
    // touching the bus.
    length_ = uint32_t{blocks_} * burst_bytes;
    done_ = 0;
    if (length_ == 0) {
        active_ = false;
        irq_ = true;
        return;
    }
    kick();
}

void DmaEngine::stop() {
    timers_.cancel(burst_timer_);
    active_ = false;
    stalled_ = false;
}

size_t DmaEngine::next_burst() const {
    const size_t size = std::min<size_t>(burst_bytes, length_ - done_);
    const size_t ready = to_card_ ? sd_.tx_room() : sd_.rx_level();
    // Returns 0 when the FIFO cannot cover the whole burst. The engine then waits for kick instead
    // of moving a partial burst.
    return ready >= size ? size : 0;
}

void DmaEngine::kick() {
    // The pending timer keeps one burst in flight at a time.
    if (!active_ || stalled_ || burst_timer_)
        return;
    const size_t size = next_burst();
    if (size == 0)
        return;
    burst_timer_ = timers_.start_ns(bus_ns(size), [this, size] {
        burst_timer_ = 0;
        burst_done(size);
    });
}

void DmaEngine::burst_done(size_t size) {
    if (!active_ || stalled_)
        return;
    // Direction 0 means the data goes to the card and 1 means it goes to the host. A missing
    // resolver is treated like an address with no memory behind it.
    void* memory = resolver_ ? resolver_(resolver_ctx_, segment_address_ + done_,
                                         static_cast<uint32_t>(size), to_card_ ? 0 : 1)
                             : nullptr;
    if (!memory) {
        // Nobody answers at that bus address: the engine hangs until it is stopped.
        stalled_ = true;
        return;
    }
    // done_ is advanced before the FIFO copy, so the next burst's address follows the data already
    // moved.
    done_ += static_cast<uint32_t>(size);
    if (to_card_)
        sd_.push_tx(static_cast<const uint8_t*>(memory), size);
    else
        sd_.pop_rx(static_cast<uint8_t*>(memory), size);
    if (done_ >= length_) {
        active_ = false;
        irq_ = true;
        return;
    }
    kick();
}

} // namespace card_model
