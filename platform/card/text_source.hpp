// Text read block by block, from a state file or from memory: a long log is megabytes, and
// holding it whole costs more than reading it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace card_model {

struct TextSource {
    // Puts the next bytes of the text into `into`, at most `room`; 0 at its end. Throws when the
    // text cannot be read.
    std::function<size_t(char* into, size_t room)> read;
    // The text's length when it was opened: a bound for what it holds, not a promise.
    size_t size = 0;
};

// Text that the caller keeps for as long as the source is read.
TextSource text_source(std::string_view text);
std::string whole_text(const TextSource& source);

} // namespace card_model
