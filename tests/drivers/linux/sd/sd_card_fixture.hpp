// The module over the card model with a microSD card in the slot; the card's DMA reaches the
// kernel stand-in's bounce buffers through the PCI bus, as the driver mapped them.
#pragma once

#include "../module/module_fixture.hpp"

#include "card_sd.hpp"

extern "C" {
#include <linux/blkdev.h>

#include "lsim/blk_host.h"
#include "lsim/dma_host.h"
#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_xfer.h"
#include "tvrl_sdm_regs.h"
}

using card_model::SdProfile;

class SdCardTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        lsim_dma_reset();
    }
    void TearDown() override {
        ModuleTest::TearDown();
        lsim_dma_reset();
    }

    // The module loaded, a card of the profile put in the slot and configured by the test. The
    // block device is left out: its card-change work would configure the card too.
    void configured(SdProfile profile, uint64_t size = 0, bool dma = true) {
        ASSERT_EQ(lsim_set_module_param("no_sd_dma", dma ? "0" : "1"), 0);
        ASSERT_EQ(load(), 0);
        tvrl_sd_master_dev.card_change_cb = nullptr;
        card_model::sd_insert(card_, profile, size);
        ASSERT_EQ(tvrl_sd_card_configure(), 0);
    }

    std::vector<uint8_t> image(uint64_t sector, size_t sectors) {
        return card_model::sd_read_image(card_, sector * 512, sectors * 512);
    }

    spinlock_t queue_lock_ = __SPIN_LOCK_UNLOCKED(queue_lock_);
    struct request_queue queue_ = {&queue_lock_, 32, 0};
};
