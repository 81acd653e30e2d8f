/*
 * Changes the slot's card: insertion, attachment and removal each drop the old card first, then
 * call changed, which advances the generation before notifying. take_fault hands out the test
 * faults queued for a command.
 */
#include "sd_socket.hpp"

namespace card_model {

void SdSocket::insert(SdProfile profile, uint64_t size) {
    const SdProfileTraits& traits = sd_profile_traits(profile);
    // The old card goes before the image the new card is built on is recreated.
    card_.reset();
    SdImage::create_in_memory(image_, size);
    slot_ = SdSlot{true, profile, size, false};
    card_ = std::make_unique<SdCard>(traits, image_);
    fault_.clear();
    dirty_ = true;
    changed();
}

void SdSocket::attach(const SdSlot& slot, const std::string& path) {
    card_.reset();
    image_.close();
    slot_ = slot;
    fault_.clear();
    if (slot.inserted) {
        fault_ = open_card_image(image_, path, slot.size);
        // On a failed open the slot stays inserted with no card, so present() is true while card()
        // is null.
        if (fault_.empty())
            card_ = std::make_unique<SdCard>(sd_profile_traits(slot.profile), image_);
        else
            image_.close();
    }
    changed();
}

void SdSocket::remove() {
    if (!slot_.inserted)
        return;
    card_.reset();
    image_.close();
    slot_.inserted = false;
    fault_.clear();
    dirty_ = true;
    changed();
}

void SdSocket::set_write_protect(bool on) {
    slot_.write_protect = on;
    dirty_ = true;
}

std::optional<SdFault> SdSocket::take_fault(uint8_t index, bool app) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->index != index || it->app != app)
            continue;
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        SdFault hit = *it;
        // A fault with times 0 is never erased and hits on every issue, and skip counts are used
        // up before any hit. A busy_stuck hit latches until clear_faults.
        if (it->times == 1)
            faults_.erase(it);
        else if (it->times > 1)
            --it->times;
        if (hit.kind == SdFaultKind::busy_stuck)
            busy_stuck_ = true;
        return hit;
    }
    return std::nullopt;
}

void SdSocket::changed() {
    ++generation_;
    if (on_change)
        on_change();
}

} // namespace card_model
