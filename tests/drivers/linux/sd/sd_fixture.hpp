// The module loaded over the card model, then its SD-master registers replaced by a scripted fake.
#pragma once

#include "../module/module_fixture.hpp"
#include "sd_regs_fake.hpp"

extern "C" {
#include "tvrl_sd_master.h"
#include "tvrl_sdm_regs.h"
}

class SdFakeTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(load(), 0);
        // The block device is left out: the fake's card changes are for the controller only.
        tvrl_sd_master_dev.card_change_cb = nullptr;
        fake_.irq = cfg_.irq;
        use_fake_registers(&fake_);
        // Command events on, and the removal watched: the card in the slot was seen.
        fake_.regs[SDM_REG_INT_ENABLE / 4] = SDM_ST_CMD_BITS | SDM_ST_CARD_ABSENT;
    }
    void TearDown() override {
        use_fake_registers(nullptr);
        ModuleTest::TearDown();
    }

    // The card answers every command at once with these events.
    void answer_with(uint32_t events, uint32_t echo, bool raise = true) {
        fake_.on_command = [=](SdRegsFake& f, uint32_t) {
            f.resp_index = echo;
            f.event(events, raise);
        };
    }

    SdRegsFake fake_;
};
