// The card's persistent state in a folder of JSON files, one file a part of the firmware's state
// (format: docs/card-model.md). A card reads the folder once and then only the files that
// another process or a person changed since, and writes only the parts that changed.
#pragma once

#include "card_state.hpp"
#include "state_folder.hpp"

#include <string>
#include <vector>

namespace card_model {

// The folder's content as this card last read or wrote it, part by part.
struct SavedState {
    std::string dir; // empty: nothing read or written yet
    std::vector<FileStamp> stamps;
    std::vector<std::string> fingerprints; // what the part looked like then
};

// Each expects the folder's lock held by folder. False leaves the firmware unchanged: a file is
// missing, malformed or has a value outside its field's range.
bool load_firmware(const StateFolder& folder, Firmware& fw, SavedState& saved);
bool refresh_firmware(const StateFolder& folder, Firmware& fw, SavedState& saved);

// False when a file cannot be written; the folder then keeps its last whole state.
bool save_firmware(StateFolder& folder, const Firmware& fw, SavedState& saved);
// Writes the parts that changed since the folder was last read or written.
bool commit_firmware(StateFolder& folder, const Firmware& fw, SavedState& saved);

} // namespace card_model
