// The card's persistent state in a folder of JSON files (format: docs/card-model.md).
#pragma once

#include "card_state.hpp"

#include <string>

namespace card_model {

// False when a file is missing or malformed; the firmware is then left unchanged.
bool load_firmware(const std::string& dir, Firmware& fw);
// False when the folder or a file cannot be written.
bool save_firmware(const std::string& dir, const Firmware& fw);

} // namespace card_model
