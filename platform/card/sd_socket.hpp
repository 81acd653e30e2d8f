// The microSD slot: the card in it (if any), its image, its write-protect switch, and the
// faults and command log that tests use.
#pragma once

#include "card_sd.hpp"
#include "sd_card.hpp"
#include "sd_image.hpp"
#include "timers.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace card_model {

class SdSocket {
public:
    explicit SdSocket(Timers& timers) : timers_(timers) {}

    SdCard* card() { return card_.get(); }
    // A card is in the slot: the one card() gives, or one that cannot be used (fault()).
    bool present() const { return slot_.inserted; }
    // Empty, or why the slot's card cannot be used or the slot's file cannot be read.
    const std::string& fault() const { return fault_; }
    const SdCard* card() const { return card_.get(); }
    const SdSlot& slot() const { return slot_; }
    SdImage& image() { return image_; }
    const SdImage& image() const { return image_; }
    // Changes with every insertion and removal: work begun for one card never ends on another.
    uint64_t generation() const { return generation_; }

    // A fresh card with a zeroed image in memory.
    void insert(SdProfile profile, uint64_t size);
    // The slot as a state folder describes it, its card's blocks in the image file at path. A
    // card whose image cannot be opened for reading and writing, or is of another size, is in
    // the slot but never answers: the slot's fault says why.
    void attach(const SdSlot& slot, const std::string& path);
    void remove();
    void set_write_protect(bool on);

    // Called after every insertion or removal, before the new card is seen.
    std::function<void()> on_change;

    // --- the slot in a card state folder (sd_state.cpp) ---
    // Reads the folder's slot: the first folder a card sees is its power-on state; after that a
    // folder that says something else is a card change made elsewhere. A malformed slot file
    // changes nothing but the slot's fault.
    void load(const std::string& dir);
    // Writes the slot where it differs and the image where it lives elsewhere.
    bool save(const std::string& dir);
    // A driver looks at the slot: a change another process made in the folder shows now.
    void look();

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
    void apply_from_folder(const SdSlot& slot);

    Timers& timers_;
    std::string bound_dir_; // the folder the slot was last loaded from or saved to
    std::string stamp_;     // what that folder's slot file was when it was last read or written
    bool dirty_ = false;    // the slot changed here since
    uint64_t pending_insert_ = 0;

    SdSlot slot_;
    SdImage image_;
    std::unique_ptr<SdCard> card_;
    std::string fault_;
    uint64_t generation_ = 0;
    std::vector<SdFault> faults_;
    bool busy_stuck_ = false;
};

} // namespace card_model
