// A fresh card on a reset virtual clock, with the SD host of sd_host.hpp started on it.
#pragma once

#include "card_model.h"
#include "card_sd.hpp"
#include "card_state.hpp"
#include "sd_host.hpp"
#include "vclock.h"

#include <gtest/gtest.h>

class SdTest : public ::testing::Test {
protected:
    SdTest() { host.start(); }
    ~SdTest() override { card_destroy(card); }

    static struct card* fresh_card() {
        vclock_reset();
        return card_create();
    }

    // Capacity in bytes from the CSD, read the way the drivers read it.
    static uint64_t capacity(const std::array<uint32_t, 4>& csd, bool high_capacity) {
        if (high_capacity)
            return (uint64_t{(csd[2] >> 16) & 0xFFFF} + 1) * 524288;
        const uint64_t c_size = ((csd[1] & 0x3FF) << 2) | (csd[2] >> 30);
        const unsigned mult = (csd[2] >> 15) & 7;
        const unsigned bl_len = (csd[1] >> 16) & 0xF;
        return (c_size + 1) << (mult + 2 + bl_len);
    }

    // A fresh card of the profile in the slot, identified, on its fastest clock and (SD) the
    // 4-bit bus.
    void bring_up(card_model::SdProfile profile, uint64_t size = 0) {
        card_model::sd_insert(card, profile, size);
        id = {};
        ASSERT_TRUE(host.bring_up(id));
    }
    sdhost::Reply card_status() { return host.command(13, id.rca, sdhost::short_response); }

    struct card* card = fresh_card();
    sdhost::Host host{card};
    sdhost::Identity id;
};
