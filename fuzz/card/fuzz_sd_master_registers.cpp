// The SD-master controller through its registers, as a driver programs it, with a card in the
// slot that the input may pull out and put back: arbitrary register writes and reads, time
// passing, and the DMA engine's side of the two FIFOs. Every access must return, and the FIFOs
// must never hold more than they can.
#include "card_sd.hpp"
#include "card_sd_registers.hpp"
#include "fuzz_input.hpp"
#include "sd_master.hpp"
#include "sd_socket.hpp"
#include "timers.hpp"
#include "vclock.h"

#include <cstdlib>

namespace {

using namespace card_model;

// The first input byte mod 5 picks the card inserted at the start.
constexpr SdProfile profiles[] = {SdProfile::sd_v1, SdProfile::sdsc, SdProfile::sdhc,
                                  SdProfile::sdsc_4g, SdProfile::mmc};
// Sixteen entries, so pick % 16 reaches each one; the four response words sit at +0 to +12.
constexpr uint16_t registers[] = {
    sdm::reg_control,       sdm::reg_clock,        sdm::reg_argument,     sdm::reg_command,
    sdm::reg_resp_index,    sdm::reg_response,     sdm::reg_response + 4, sdm::reg_response + 8,
    sdm::reg_response + 12, sdm::reg_data_timeout, sdm::reg_data_length,  sdm::reg_data_control,
    sdm::reg_status,        sdm::reg_int_clear,    sdm::reg_int_enable,   sdm::reg_fifo};

void check(bool holds) {
    if (!holds)
        std::abort();
}

uint16_t offset_from(FuzzInput& in) {
    const uint8_t pick = in.byte();
    // With the top bit set, any offset 0..127 may be hit, mapped or not. Example: pick 0x05
    // selects registers[5], reg_response.
    return pick & 0x80 ? in.u16() % 128 : registers[pick % 16];
}

// Values a driver writes, often enough to reach commands and data; else any.
uint32_t value_for(uint16_t offset, FuzzInput& in) {
    const uint8_t how = in.byte();
    // An odd byte gives a raw 32-bit value; an even one gives a driver-like value whose options
    // come from its bits 1 to 3.
    if (how & 1)
        return in.u32();
    switch (offset) {
    case sdm::reg_control:
        return sdm::ctl_enable | sdm::ctl_start | (how & 2 ? sdm::ctl_mmc : 0);
    case sdm::reg_clock:
        return sdm::clk_on | (how & 2 ? 0xFF : in.byte()) | (how & 4 ? sdm::clk_bus4 : 0) |
               (how & 8 ? sdm::clk_high_speed : 0);
    case sdm::reg_command:
        // Index kept to 0..63.
        return sdm::cmd_start | (how & 2 ? sdm::cmd_long : sdm::cmd_short) | in.byte() % 64;
    case sdm::reg_data_length:
        // From 512 to 4096 in steps of 512.
        return 512u * (1 + in.byte() % 8);
    case sdm::reg_data_control:
        return sdm::dc_start | (how & 2 ? sdm::dc_to_host : 0) | (how & 4 ? sdm::dc_blocks : 0);
    default:
        return in.u32();
    }
}

void move_fifo(SdMaster& master, FuzzInput& in) {
    uint8_t bytes[SdMaster::fifo_size];
    // The amount asked runs from 0 to fifo_size and is then clamped to the level or the room, so
    // pop and push never exceed what the FIFO holds.
    const size_t asked = in.u16() % (SdMaster::fifo_size + 1);
    if (in.byte() & 1) {
        const size_t n = asked < master.rx_level() ? asked : master.rx_level();
        master.pop_rx(bytes, n);
    } else {
        const size_t n = asked < master.tx_room() ? asked : master.tx_room();
        for (size_t i = 0; i < n; ++i)
            bytes[i] = in.byte();
        master.push_tx(bytes, n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    vclock_reset();
    // The dispatcher given to Timers runs each callback inline on the fuzzer's thread.
    Timers timers([](const std::function<void()>& fn) { fn(); });
    SdSocket socket(timers);
    const SdProfile profile = profiles[in.byte() % 5];
    // An odd byte leaves the slot empty at the start.
    if (!(in.byte() & 1))
        socket.insert(profile, profile == SdProfile::sdhc ? 512 * 1024 : sd_default_size(profile));
    SdMaster master(timers, socket);
    // Both callbacks do nothing; only the FIFO bounds below are checked.
    master.on_fifo = [] {};
    master.on_dma_stuck = [] {};
    for (int step = 0; step < 512 && !in.empty(); ++step) {
        switch (in.byte() % 8) {
        case 0:
        case 1:
        case 2: {
            const uint16_t offset = offset_from(in);
            master.write(offset, value_for(offset, in));
            break;
        }
        case 3:
            master.read(offset_from(in));
            break;
        case 4:
            // Up to about 65.5 s in 1 ms steps, or about 6.5 ms in 100 ns steps.
            vclock_advance_ns(uint64_t{in.u16()} * (in.byte() & 1 ? 1000000 : 100));
            break;
        case 5:
            move_fifo(master, in);
            break;
        case 6:
            if (in.byte() & 1) {
                socket.remove();
            } else {
                const SdProfile next = profiles[in.byte() % 5];
                socket.insert(next, next == SdProfile::sdhc ? 512 * 1024 : sd_default_size(next));
            }
            // Called after every removal or insertion, even when the slot was already in that
            // state.
            master.card_changed();
            break;
        default:
            // Set whether or not a card is present.
            socket.set_write_protect(in.byte() & 1);
            break;
        }
        // Checked after every step, whatever kind it was.
        check(master.rx_level() <= SdMaster::fifo_size);
        check(master.tx_room() <= SdMaster::fifo_size);
    }
    return 0;
}
