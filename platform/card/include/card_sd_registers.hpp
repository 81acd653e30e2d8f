// The SD-master block's registers and bits, as the card model implements them; tests that play
// a driver program the block with these names.
#pragma once

#include <cstdint>

namespace card_model::sdm {

// Register offsets in the 32-bit SD-master block.
enum : uint16_t {
    reg_control = 0,
    reg_clock = 4,
    reg_argument = 8,
    reg_command = 12,
    reg_resp_index = 16,
    reg_response = 20, // four words
    reg_data_timeout = 36,
    reg_data_length = 40,
    reg_data_control = 44,
    reg_status = 52,
    reg_int_clear = 56,
    reg_int_enable = 60,
    reg_fifo = 68,
};

// Status and interrupt bits; the low twelve are events latched until cleared, the rest levels.
enum : uint32_t {
    st_cmd_error = 0x1,
    st_data_crc = 0x2,
    st_cmd_timeout = 0x4,
    st_data_timeout = 0x8,
    st_data_errors = 0x23A,
    st_cmd_done = 0x40,
    st_cmd_sent = 0x80,
    st_data_end = 0x800,
    st_latched = 0xFFF,
    st_cmd_busy = 0x1000,
    st_tx_busy = 0x2000,
    st_rx_busy = 0x4000,
    st_data_busy = st_tx_busy | st_rx_busy,
    st_rx_128 = 0x8000,
    st_rx_256 = 0x10000,
    st_rx_full = 0x20000,
    st_rx_512 = 0x40000,
    st_tx_512 = 0x80000,
    st_tx_empty = 0x100000,
    st_tx_not_empty = 0x200000,
    st_rx_not_empty = 0x400000,
    st_card_present = 0x800000,
    st_write_protect = 0x1000000,
    st_card_absent = 0x2000000,
};

// Control, clock, command and data-control bits.
enum : uint32_t {
    ctl_enable = 0x1,
    ctl_start = 0x2,
    ctl_mmc = 0x40,
    clk_divider = 0xFF,
    clk_on = 0x100,
    clk_high_speed = 0x400,
    clk_bus4 = 0x800,
    cmd_short = 0x40,
    cmd_long = 0xC0,
    cmd_start = 0x400,
    dc_start = 0x1,
    dc_to_host = 0x2,
    dc_short = 0x4,
    dc_blocks = 0x10,
};

} // namespace card_model::sdm
