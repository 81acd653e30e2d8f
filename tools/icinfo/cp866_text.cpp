/*
 * Converts a whole UTF-8 string to CP866 one cp866_char_at step at a time, assigning out only when
 * every character converted.
 */
#include "cp866_text.h"

bool utf8_to_cp866(std::string_view utf8, std::string& out) {
    std::string converted;
    converted.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Cp866Char c = cp866_char_at(utf8, at);
        if (c.utf8_length == 0)
            return false;
        converted.push_back(c.byte);
        at += c.utf8_length;
    }
    out = std::move(converted);
    return true;
}
