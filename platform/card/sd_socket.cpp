#include "sd_socket.hpp"

namespace card_model {

void SdSocket::insert(SdProfile profile, uint64_t size) {
    const SdProfileTraits& traits = sd_profile_traits(profile);
    card_.reset();
    SdImage::create_in_memory(image_, size);
    slot_ = SdSlot{true, profile, size, false};
    card_ = std::make_unique<SdCard>(traits, image_);
    dirty_ = true;
    changed();
}

bool SdSocket::attach(const SdSlot& slot, const std::string& path) {
    if (!slot.inserted) {
        card_.reset();
        image_.close();
        slot_ = slot;
        changed();
        return true;
    }
    SdImage image;
    if (!image.open(path) || image.size() != slot.size)
        return false;
    card_.reset();
    image_.open(path);
    slot_ = slot;
    card_ = std::make_unique<SdCard>(sd_profile_traits(slot.profile), image_);
    changed();
    return true;
}

void SdSocket::remove() {
    if (!slot_.inserted)
        return;
    card_.reset();
    slot_.inserted = false;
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
