// A small SD host for the card model's tests: it programs the SD-master registers the way a
// driver does and moves the virtual clock while it waits for the controller.
#pragma once

#include "card_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sdhost {

using Bytes = std::vector<uint8_t>;

enum : uint16_t {
    reg_control = 0,
    reg_clock = 4,
    reg_argument = 8,
    reg_command = 12,
    reg_resp_index = 16,
    reg_response = 20,
    reg_data_timeout = 36,
    reg_data_length = 40,
    reg_data_control = 44,
    reg_status = 52,
    reg_int_clear = 56,
    reg_int_enable = 60,
    reg_fifo = 68,
};

enum : uint32_t {
    st_cmd_error = 0x1,
    st_data_crc = 0x2,
    st_cmd_timeout = 0x4,
    st_data_timeout = 0x8,
    st_data_errors = 0x23A,
    st_cmd_done = 0x40,
    st_cmd_sent = 0x80,
    st_data_end = 0x800,
    st_cmd_busy = 0x1000,
    st_data_busy = 0x6000,
    st_rx_256 = 0x10000,
    st_rx_512 = 0x40000,
    st_tx_512 = 0x80000,
    st_tx_not_empty = 0x200000,
    st_rx_not_empty = 0x400000,
    st_card_present = 0x800000,
    st_write_protect = 0x1000000,
    st_card_absent = 0x2000000,
    clk_on = 0x100,
    clk_high_speed = 0x400,
    clk_bus4 = 0x800,
};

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

    // Identification as the drivers do it, up to the selected card in the transfer state; the
    // bus stays at 1 bit and the identification clock.
    bool identify(Identity& id);
    // Identification, then the fastest clock the card takes and (SD) the 4-bit bus.
    bool bring_up(Identity& id);

    // Blocks of 512 bytes through the FIFO; the address is the command argument.
    uint32_t read_fifo(uint8_t index, uint32_t address, size_t blocks, Bytes& out);
    uint32_t write_fifo(uint8_t index, uint32_t address, const Bytes& data);
    // The same through the DMA engine, one segment per `segment` blocks.
    uint32_t read_dma(uint8_t index, uint32_t address, size_t blocks, size_t segment, Bytes& out);
    uint32_t write_dma(uint8_t index, uint32_t address, const Bytes& data, size_t segment);
    void stop_data();
    void drain();

    // Host memory that the DMA engine reaches: bus address -> bytes.
    std::map<uint32_t, Bytes> memory;
    uint32_t data_timeout = 2500000;

private:
    static void* resolve(void* ctx, uint32_t bus, uint32_t size, int device_writes);
    uint32_t wait_data();
    uint32_t run_dma_segments(bool to_card, size_t blocks, size_t segment);

    struct card* card_;
};

} // namespace sdhost
