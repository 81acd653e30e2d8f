// The SD-master registers and the control block's DMA side as a test scripts them: the module's
// accessors are pointed here after probe, so each unit of the microSD path can be driven through
// one case without a card behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct SdRegsFake {
    uint32_t regs[32] = {};     // plain storage by offset / 4
    uint32_t status = 0x800000; // SDM_REG_STATUS: a card present
    uint32_t resp_index = 0;    // SDM_REG_RESP_INDEX
    uint32_t response[4] = {};  // SDM_REG_RESPONSE words
    uint16_t ctrl_status = 0;   // the control block's DMA bits
    uint16_t revision = 0xD007;
    std::vector<std::pair<uint16_t, uint32_t>> writes; // SD-master writes in order
    std::vector<uint16_t> ctrl_words;                  // control words written to BAR0 status
    std::vector<uint32_t> fifo_in;                     // words the card has for the host
    std::vector<uint32_t> fifo_out;                    // words the host wrote
    // Runs when a command word with the start bit is written.
    std::function<void(SdRegsFake&, uint32_t word)> on_command;
    unsigned int irq = 0;

    uint32_t enable() const { return regs[60 / 4]; }
    bool pending() const { return (status & enable()) != 0; }
    // Events of the controller: set in the status and, unless held back, raised.
    void event(uint32_t bits, bool raise = true);
    // Whether a write of value to reg happened after the index-th write.
    bool wrote_after(size_t index, uint16_t reg, uint32_t value) const;
};

// Points the module's register accessors at fake; nullptr gives back the set probe chose.
void use_fake_registers(SdRegsFake* fake);
