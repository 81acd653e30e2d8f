// A small SD host for the card model's tests: it programs the SD-master registers the way a
// driver does and moves the virtual clock while it waits for the controller.
#pragma once

#include "card_model.h"
#include "card_sd_registers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sdhost {

using Bytes = std::vector<uint8_t>;

using namespace card_model::sdm;

// A transfer's result when the host's own wait ran out before the controller said anything.
constexpr uint32_t host_gave_up = 0x80000000;

enum Kind { none = 0, short_response = 1, long_response = 2 };

struct Reply {
    uint32_t status = 0; // the command bits that ended the wait (0: nothing within the limit)
    std::array<uint32_t, 4> words{};
    uint32_t echo = 0;
    bool ok() const { return (status & 0x45) == 0x40; }
    uint32_t state() const { return words[0] & 0x1F00; }
};

struct Identity {
    bool answered_cmd8 = false;
    bool mmc = false;
    uint32_t ocr = 0;
    uint32_t rca = 0; // bits 31:16
    std::array<uint32_t, 4> cid{};
    std::array<uint32_t, 4> csd{};
};

class Host {
public:
    explicit Host(struct card* card) : card_(card) {}

    uint32_t reg(uint16_t offset) { return card_sd_read32(card_, offset); }
    void set(uint16_t offset, uint32_t value) { card_sd_write32(card_, offset, value); }
    uint32_t status() { return reg(reg_status); }

    // The controller start-up: started, identification clock, command bits enabled.
    void start();
    void set_divider(uint8_t divider);
    void set_clock_bits(uint32_t bits, bool on);
    // Advances the clock in steps until (status & mask) != 0; false after limit_ns.
    bool wait(uint32_t mask, uint64_t limit_ns = 1000000000ull, uint64_t step_ns = 1000);
    Reply command(uint8_t index, uint32_t argument, Kind kind);
    Reply app_command(uint8_t index, uint32_t argument, uint32_t rca);

    // Identification as the drivers do it, from the identification clock and the 1-bit bus up to
    // the selected card in the transfer state; the bus and clock stay so.
    bool identify(Identity& id);
    // Identification, then the fastest clock the card takes and (SD) the 4-bit bus.
    bool bring_up(Identity& id);

    // Blocks of 512 bytes through the FIFO; the address is the command argument. Each transfer
    // gives the data-error bits it ended with, a failed command's status bits, or host_gave_up.
    uint32_t read_fifo(uint8_t index, uint32_t address, size_t blocks, Bytes& out);
    uint32_t write_fifo(uint8_t index, uint32_t address, const Bytes& data);
    // The same through the DMA engine, one segment per `segment` blocks.
    uint32_t read_dma(uint8_t index, uint32_t address, size_t blocks, size_t segment, Bytes& out);
    uint32_t write_dma(uint8_t index, uint32_t address, const Bytes& data, size_t segment);
    void stop_data();
    void drain();
    // Pushes out what a failed write left in the transmit FIFO.
    void flush();

    // Host memory that the DMA engine reaches: bus address -> bytes.
    std::map<uint32_t, Bytes> memory;
    uint32_t data_timeout = 2500000;

private:
    static void* resolve(void* ctx, uint32_t bus, uint32_t size, int device_writes);
    uint32_t wait_data();
    void wait_for_clear(uint32_t mask);
    uint32_t run_dma_segments(bool to_card, size_t blocks, size_t segment);

    struct card* card_;
};

} // namespace sdhost
