// CP866, the code page of the card's text fields, to UTF-8 and back. Every one of the 256 bytes
// has its own character, so any byte string survives the round trip.
#pragma once

#include <optional>
#include <string>

namespace card_model {

std::string cp866_to_utf8(const std::string& cp866);
// The UTF-8 bytes of one character.
void append_utf8(std::string& out, char32_t c);
// Nothing when the text holds a character that CP866 lacks or is not valid UTF-8.
std::optional<std::string> utf8_to_cp866(const std::string& utf8);

} // namespace card_model
