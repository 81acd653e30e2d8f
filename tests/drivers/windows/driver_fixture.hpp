// A card, the simulated kernel and the tavrel driver started on them through the gateway.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card_model.h"
#include "card_state.hpp"
#include "vclock.h"
#include "wdm_host.h"
#include "wdm_host_sim.h"
#include "wdm_sim.h"

// SetUp resets the virtual clock and the simulated kernel before it makes the card. TearDown
// undoes that in reverse order: it closes the handle, stops the host, destroys the card and resets
// the kernel again, so the next test starts with no devices left over.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        vclock_reset();
        wdm_kernel_reset();
        card = card_create();
    }

    void TearDown() override {
        if (handle)
            wdm_host_close(handle);
        wdm_host_stop();
        card_destroy(card);
        wdm_kernel_reset();
    }

    // The driver names its first link hw_tpm_0, so this opens the device that the start just made.
    void start() {
        ASSERT_EQ(wdm_host_start(card), 0);
        handle = wdm_host_open("hw_tpm_0");
        ASSERT_NE(handle, nullptr);
    }

    struct Reply {
        uint32_t status;
        uint32_t information;
        std::vector<uint8_t> out;
    };

    Reply control(uint32_t code, std::vector<uint8_t> in, uint32_t out_len) {
        // information starts at 0xFFFFFFFF and the output at 0xEE bytes, so a test can tell which
        // values the driver wrote.
        Reply r{0, 0xFFFFFFFFu, std::vector<uint8_t>(out_len, 0xEE)};
        r.status = static_cast<uint32_t>(
            wdm_host_device_io_control(handle, code, in.data(), static_cast<uint32_t>(in.size()),
                                       r.out.data(), out_len, &r.information));
        return r;
    }

    // Copies every debug line the simulated kernel has gathered, each through a 256-byte buffer.
    std::vector<std::string> dbg_lines() {
        std::vector<std::string> lines;
        char buf[256];
        for (size_t i = 0; i < wdm_dbg_line_count(); ++i) {
            wdm_dbg_line(i, buf, sizeof buf);
            lines.emplace_back(buf);
        }
        return lines;
    }

    struct card* card = nullptr;
    void* handle = nullptr;
};
