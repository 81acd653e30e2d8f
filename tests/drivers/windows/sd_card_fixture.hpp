// The tavrel driver started over the card model with a microSD card in the slot; the test calls
// the SD units under the main device's fast mutex, as the card-detect thread and the disk
// requests do.
#pragma once

#include "pnp_fixture.hpp"

#include "card_sd.hpp"

extern "C" {
#include "tvrl_sdm_regs.h"
#include "win_sd_master.h"
}

#include <optional>
#include <vector>

using card_model::SdProfile;

class WinSdCardTest : public PnpTest {
protected:
    // The driver started, then a card of the profile put in the slot (none: the slot stays
    // empty) and the driver's card-detect work done.
    void started(std::optional<SdProfile> profile, uint64_t size = 0) {
        ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
        if (profile)
            card_model::sd_insert(card, *profile, size);
        wdm_settle();
    }
    template <class Fn> auto locked(Fn fn) {
        ExAcquireFastMutex(&ext()->mutex);
        auto result = fn();
        ExReleaseFastMutex(&ext()->mutex);
        return result;
    }
    int configure() {
        return locked([this] { return win_sd_card_configure(&ext()->card, ext()); });
    }
    // A card of the profile in the slot, the driver started and the card configured.
    void configured(SdProfile profile, uint64_t size = 0) {
        started(profile, size);
        ASSERT_EQ(configure(), 0);
    }
    std::vector<uint8_t> image(uint64_t sector, size_t sectors) {
        return card_model::sd_read_image(card, sector * 512, sectors * 512);
    }
};
