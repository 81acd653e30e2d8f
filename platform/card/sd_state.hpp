// The microSD slot in a card state folder: microsd.json (profile, size, switch, whether the card
// is in the slot) and microsd.img (the card's blocks, sparse).
#pragma once

#include "card_sd.hpp"

#include <optional>
#include <string>

namespace card_model {

std::string sd_image_file(const std::string& dir);
// The folder's slot (an empty slot when the folder says nothing of it), or nothing and why,
// when its file is malformed.
struct SlotFile {
    std::optional<SdSlot> slot;
    std::string problem;
};
SlotFile read_slot_file(const std::string& dir);
bool write_sd_slot(const std::string& dir, const SdSlot& slot);
// Identifies the slot file as it is now (changes with every write).
std::string sd_slot_stamp(const std::string& dir);

} // namespace card_model
