// The microSD slot: the card in it (if any), its image, its write-protect switch, and the
// faults and command log that tests use.
#pragma once

#include "card_sd.hpp"
#include "sd_card.hpp"
#include "sd_image.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace card_model {

class SdSocket {
public:
    SdCard* card() { return card_.get(); }
    const SdCard* card() const { return card_.get(); }
    const SdSlot& slot() const { return slot_; }
    SdImage& image() { return image_; }
    const SdImage& image() const { return image_; }
    // Changes with every insertion and removal: work begun for one card never ends on another.
    uint64_t generation() const { return generation_; }

    // A fresh card with a zeroed image in memory.
    void insert(SdProfile profile, uint64_t size);
    // The slot as a state folder describes it, its card's blocks in the image file at path;
    // false (nothing changed) when an inserted card's image is missing or of another size.
    bool attach(const SdSlot& slot, const std::string& path);
    void remove();
    void set_write_protect(bool on);

    // Called after every insertion or removal, before the new card is seen.
    std::function<void()> on_change;

    void add_fault(const SdFault& fault) { faults_.push_back(fault); }
    void clear_faults() {
        faults_.clear();
        busy_stuck_ = false;
    }
    // A busy_stuck fault has hit: the controller stays busy until the faults are cleared.
    bool busy_stuck() const { return busy_stuck_; }
    // The fault for this issue of the command, if any.
    std::optional<SdFault> take_fault(uint8_t index, bool app);

    std::vector<SdCommandRecord> commands;

private:
    void changed();

    SdSlot slot_;
    SdImage image_;
    std::unique_ptr<SdCard> card_;
    uint64_t generation_ = 0;
    std::vector<SdFault> faults_;
    bool busy_stuck_ = false;
};

} // namespace card_model
