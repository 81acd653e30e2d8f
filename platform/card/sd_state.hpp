// The microSD slot in a card state folder: microsd.json (profile, size, switch, whether the card
// is in the slot) and microsd.img (the card's blocks, sparse).
#pragma once

#include "card_sd.hpp"

#include <optional>
#include <string>

namespace card_model {

std::string sd_image_file(const std::string& dir);
// The folder's slot; an empty slot when the folder says nothing of it; nothing when malformed.
std::optional<SdSlot> read_sd_slot(const std::string& dir);
bool write_sd_slot(const std::string& dir, const SdSlot& slot);
// Whether the image in the folder is there and has the slot card's size.
bool sd_image_fits(const std::string& dir, const SdSlot& slot);
// Whether the folder's slot can be loaded: well-formed, and its card's image fits.
bool sd_state_loadable(const std::string& dir);
// Identifies the slot file as it is now (changes with every write).
std::string sd_slot_stamp(const std::string& dir);

} // namespace card_model
