/*
 * Turns the control block's 16-bit register reads and writes into calls on the command channel,
 * the SD master and the DMA engine, and keeps a few plain registers. The status word is rebuilt
 * from each component's live state on every read, so it is never cached. A write to the status
 * register is not stored: its value is matched exactly against the control commands. The HRNG data
 * register serves queued test words first, then a generator, and repeats its last word while the
 * hardware-fault stall time has not yet passed.
 */
#include "control_block.hpp"

#include "vclock.h"
#include "wire.hpp"

namespace card_model {

using namespace wire;

// Each bit is taken from its source at the moment of the read, so a bit clears as soon as its
// condition ends, with no acknowledgement of the status word itself.
uint16_t ControlBlock::status() const {
    uint16_t s = 0;
    if (hrng_ready())
        s |= st_hrng_ready;
    if (channel_.tx_ready())
        s |= st_tx_ready;
    if (channel_.rx_empty())
        s |= st_rx_empty;
    if (channel_.reply_ready())
        s |= st_reply_ready;
    if (sd_.irq())
        s |= st_sd_irq;
    if (dma_.busy())
        s |= st_dma_busy;
    if (dma_.irq())
        s |= st_dma_irq;
    if (loopback_irq_)
        s |= st_loopback_irq;
    return s;
}

// An offset with no register reads as 0xFFFF. The 32-bit DMA address is read as two halves, low
// word at reg_dma_addr and high word two bytes above it.
uint16_t ControlBlock::read(uint16_t offset) {
    switch (offset) {
    case reg_loopback:
        return loopback_;
    case reg_revision:
        return revision_;
    case reg_status:
        return status();
    case reg_irq_mask:
        return mask_;
    case reg_hrng_data:
        return next_hrng_word();
    case reg_fifo:
        return channel_.read_fifo();
    case reg_26:
        return reg26_;
    case reg_28:
        return reg28_;
    case reg_dma_addr:
        return static_cast<uint16_t>(dma_.address());
    case reg_dma_addr + 2:
        return static_cast<uint16_t>(dma_.address() >> 16);
    case reg_dma_blocks:
        return dma_.blocks();
    default:
        return 0xFFFF;
    }
}

// Writes to read-only or unknown offsets are dropped. The revision, register 26 and the DMA
// address cannot be set through this path.
void ControlBlock::write(uint16_t offset, uint16_t value) {
    switch (offset) {
    case reg_loopback:
        loopback_ = value;
        break;
    case reg_status:
        control(value);
        break;
    case reg_irq_mask:
        mask_ = value;
        break;
    case reg_fifo:
        channel_.write_fifo(value);
        break;
    case reg_28:
        // The acknowledgement of a pending status frame is taken here as well.
        reg28_ = value;
        if (value == ctl_reply_ack)
            channel_.reply_ack();
        break;
    case reg_dma_blocks:
        dma_.set_blocks(value);
        break;
    default:
        break;
    }
}

void ControlBlock::write32(uint16_t offset, uint32_t value) {
    if (offset == reg_dma_addr)
        dma_.set_address(value);
}

// Only an exact command value acts, and any other value is ignored. A combination of command bits
// is not split apart.
void ControlBlock::control(uint16_t word) {
    switch (word) {
    case ctl_doorbell:
        channel_.doorbell();
        break;
    case ctl_reply_ack:
        channel_.reply_ack();
        break;
    case ctl_fifo_reset:
        channel_.reset_fifos();
        break;
    case ctl_loopback_irq:
        if (!hardware_.loopback_irq_suppressed)
            loopback_irq_ = true;
        break;
    case ctl_loopback_ack:
        loopback_irq_ = false;
        break;
    case ctl_dma_ack:
        dma_.acknowledge();
        break;
    case ctl_dma_start_to_card:
    case ctl_dma_start_to_host:
        dma_.start(word == ctl_dma_start_to_card);
        break;
    case ctl_dma_stop:
        dma_.stop();
        break;
    default:
        break;
    }
}

// Queued words are served in order before the generator is used, and each word is served once.
void ControlBlock::queue_hrng_words(const std::vector<uint16_t>& words) {
    hrng_queue_.insert(hrng_queue_.end(), words.begin(), words.end());
}

bool ControlBlock::hrng_ready() const {
    return vclock_now_ns() >= hardware_.hrng_stall_until_ns;
}

// A stalled generator leaves its last word in the register.
uint16_t ControlBlock::next_hrng_word() {
    // A read during a stall consumes neither a queued word nor a generator step.
    if (!hrng_ready())
        return hrng_last_;
    if (!hrng_queue_.empty()) {
        hrng_last_ = hrng_queue_.front();
        hrng_queue_.pop_front();
        return hrng_last_;
    }
    // Shift-and-xor step of a 64-bit xorshift generator; the state is then multiplied by the
    // constant and its top 16 bits are kept.
    hrng_state_ ^= hrng_state_ >> 12;
    hrng_state_ ^= hrng_state_ << 25;
    hrng_state_ ^= hrng_state_ >> 27;
    hrng_last_ = static_cast<uint16_t>((hrng_state_ * 0x2545F4914F6CDD1Dull) >> 48);
    return hrng_last_;
}

} // namespace card_model
