// The Linux command channel wired to a WireCard on the port bus, on a fresh virtual clock
// and kernel log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire_card.h"

extern "C" {
#include "lsim/printk_log.h"
#include "lsim/signal.h"
#include "tvrl_fpga_io.h"
#include "tvrl_lpc_io.h"
#include "tvrl_regs.h"
#include "vclock.h"
}

// A register write as the card saw it: offset and value.
using Write = std::pair<uint16_t, uint16_t>;
using Writes = std::vector<Write>;

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        vclock_reset();
        lsim_printk_clear();
        tvrl_io_base = WireCard::kPortBase;
        tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
    }

    void TearDown() override {
        EXPECT_TRUE(lock_is_free()) << "the channel lock was not released";
        lsim_set_signal_pending(0);
        vclock_reset();
    }

    static bool lock_is_free() {
        if (down_trylock(&lpc_io_mutex))
            return false;
        up(&lpc_io_mutex);
        return true;
    }

    // The kernel log as "level:text" lines.
    static std::vector<std::string> log() {
        std::vector<std::string> lines;
        for (size_t i = 0; i < lsim_printk_count(); ++i)
            lines.push_back(std::to_string(lsim_printk_level(i)) + ":" + lsim_printk_text(i));
        return lines;
    }

    // Answers every command with one status frame of these words.
    void answer_commands(std::vector<uint16_t> words) {
        card_.on_transfer = [words](WireCard& card, const WireCard::Transfer& t) {
            if (t.command)
                card.reply(words);
        };
    }

    static double seconds() { return vclock_now_ns() / 1e9; }

    WireCard card_;
};

// A status frame with 2-byte reply words made from bytes.
inline std::vector<uint16_t> frame_of(uint16_t status, const std::vector<uint8_t>& reply) {
    std::vector<uint16_t> words{status};
    for (uint16_t w : words_of(reply))
        words.push_back(w);
    return words;
}
