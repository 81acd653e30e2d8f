#include "cp866.hpp"

#include "code_pages.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace card_model {

namespace {

// The characters of bytes 0x80 to 0xFF, asked for at each use: a static copy of the pointer
// would be set up at start-up in an order no one controls, and the C run-time start-up of a tool
// may already make a card before it is.
const uint16_t* upper_half() {
    return code_pages::single_byte_table(866);
}

// The code point at s[i], advancing i; nothing for a malformed or longer sequence.
std::optional<char32_t> next_code_point(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = byte(i);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > s.size())
        return std::nullopt;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    i += length;
    return c;
}

// The upper half's characters in order, each with its byte: made at the first use, not at start-up,
// for the same reason; a text field converts character by character.
using CharacterByte = std::pair<char32_t, uint8_t>;
const std::array<CharacterByte, 128>& upper_half_bytes() {
    static const std::array<CharacterByte, 128> bytes = [] {
        std::array<CharacterByte, 128> sorted;
        for (size_t k = 0; k < sorted.size(); ++k)
            sorted[k] = {upper_half()[k], static_cast<uint8_t>(0x80 + k)};
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return bytes;
}

std::optional<char> to_cp866(char32_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    const auto& bytes = upper_half_bytes();
    const auto found = std::lower_bound(bytes.begin(), bytes.end(), CharacterByte{c, 0});
    if (found == bytes.end() || found->first != c)
        return std::nullopt;
    return static_cast<char>(found->second);
}

} // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp866_to_utf8(const std::string& cp866) {
    const uint16_t* upper = upper_half();
    std::string out;
    for (char ch : cp866) {
        const auto b = static_cast<uint8_t>(ch);
        append_utf8(out, b < 0x80 ? b : upper[b - 0x80]);
    }
    return out;
}

std::optional<std::string> utf8_to_cp866(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = next_code_point(utf8, i);
        const auto b = c ? to_cp866(*c) : std::nullopt;
        if (!b)
            return std::nullopt;
        out += *b;
    }
    return out;
}

} // namespace card_model
