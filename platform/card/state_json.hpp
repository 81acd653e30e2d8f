// The JSON form of each part of the card's state (format: docs/card-model.md). A reader reads the
// file's text and throws when it is not JSON or a field is missing, malformed or outside its
// range.
#pragma once

#include "card_state.hpp"
#include "text_source.hpp"

#include <nlohmann/json.hpp>

namespace card_model::state_json {

using nlohmann::json;

// device.json: identification, settings and OS integrity values.
json device(const Firmware& fw);
void read_device(const TextSource& text, Firmware& fw);

// users.json: the occupied user-database slots and the current user.
json users(const Firmware& fw);
void read_users(const TextSource& text, Firmware& fw);

json ibutton(const Firmware& fw);
void read_ibutton(const TextSource& text, Firmware& fw);

// main_log.json and integrity_log.json: the records, read straight from the text into them
// (log_records.cpp): a long log is megabytes.
json main_log(const Firmware& fw);
void read_main_log(const TextSource& text, Firmware& fw);
json integrity_log(const Firmware& fw);
void read_integrity_log(const TextSource& text, Firmware& fw);

// read_positions.json: where the next read of each log starts.
json read_positions(const Firmware& fw);
void read_read_positions(const TextSource& text, Firmware& fw);

// lists.json: the two list locations.
json lists(const Firmware& fw);
void read_lists(const TextSource& text, Firmware& fw);

} // namespace card_model::state_json
