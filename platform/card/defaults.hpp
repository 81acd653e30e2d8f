// Pieces of a fresh card's content shared by its default state and its default logs.
#pragma once

#include "card_state.hpp"

#include <string>

namespace card_model {

// A text field from UTF-8, in CP866 and padded with zero bytes.
Text text(const std::string& utf8);

// The users of a fresh card, in slots 0, 1, 2...; slot 0 is the logged-in administrator.
std::vector<UserRecord> default_users();

} // namespace card_model
