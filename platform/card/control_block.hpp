// The 16-bit control block: loopback, revision, status and control words, interrupt mask, HRNG
// data, the command-channel FIFO, the plain registers 26 and 28, and the DMA engine's registers.
#pragma once

#include "card_state.hpp"
#include "channel.hpp"
#include "dma_engine.hpp"
#include "sd_master.hpp"

#include <deque>

namespace card_model {

class ControlBlock {
public:
    ControlBlock(Channel& channel, const SdMaster& sd, DmaEngine& dma,
                 const HardwareFaults& hardware)
        : channel_(channel), sd_(sd), dma_(dma), hardware_(hardware) {}

    uint16_t read(uint16_t offset);
    void write(uint16_t offset, uint16_t value);
    void write32(uint16_t offset, uint32_t value);

    uint16_t status() const;
    bool irq_line() const { return (status() & mask_) != 0; }

    void set_revision(uint16_t revision) { revision_ = revision; }
    void set_reg26(uint16_t value) { reg26_ = value; }
    void queue_hrng_words(const std::vector<uint16_t>& words);

private:
    void control(uint16_t word);
    bool hrng_ready() const;
    uint16_t next_hrng_word();

    Channel& channel_;
    const SdMaster& sd_;
    DmaEngine& dma_;
    const HardwareFaults& hardware_;

    uint16_t loopback_ = 0;
    uint16_t revision_ = 0xD007;
    uint16_t mask_ = 0;
    uint16_t reg26_ = 0;
    uint16_t reg28_ = 0;
    bool loopback_irq_ = false;
    std::deque<uint16_t> hrng_queue_;
    uint64_t hrng_state_ = 0x2545F4914F6CDD1Dull;
    uint16_t hrng_last_ = 0;
};

} // namespace card_model
