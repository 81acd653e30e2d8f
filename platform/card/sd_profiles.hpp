// What each kind of card is: how it answers identification and what its registers hold.
#pragma once

#include "card_sd.hpp"

#include <array>
#include <cstdint>

namespace card_model {

struct SdProfileTraits {
    SdProfile profile;
    const char* name;
    bool mmc;           // answers CMD1 instead of ACMD41, takes its RCA from the host
    bool answers_cmd8;  // physical layer 2.00 or later
    bool high_capacity; // block addresses, CSD version 2
    bool high_speed;    // CMD6 group 1 function 1
    uint8_t sd_version; // the SCR's physical-layer version; 0: no CMD6
    uint8_t taac;
    uint8_t nsac;
    uint8_t r2w_factor;
    uint8_t fixed_read_bl_len; // 0: the smallest that encodes the size
    uint16_t rca;              // published by CMD3 (SD cards)
    uint64_t default_size;
    uint64_t max_size;
    uint32_t product_serial;
    char product_name[6];
};

const SdProfileTraits& sd_profile_traits(SdProfile profile);

// The 128-bit registers as four words, word 0 = bits 127:96, CRC7 and the end bit included.
using Register128 = std::array<uint32_t, 4>;
Register128 make_cid(const SdProfileTraits& traits);
// size must have passed sd_size_problem.
Register128 make_csd(const SdProfileTraits& traits, uint64_t size);
// The 8 SCR bytes as the card sends them, most significant first (MMC: none).
std::array<uint8_t, 8> make_scr(const SdProfileTraits& traits);
// The 64 switch-status bytes for a CMD6 with this argument, most significant first.
std::array<uint8_t, 64> make_switch_status(const SdProfileTraits& traits, uint32_t argument,
                                           bool high_speed_now);
SdClockLimits profile_clock_limits(const SdProfileTraits& traits);

} // namespace card_model
