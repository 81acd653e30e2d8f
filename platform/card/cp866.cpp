#include "cp866.hpp"

#include "code_pages.hpp"

#include <cstdint>

namespace card_model {

namespace {

// The characters of bytes 0x80 to 0xFF, asked for at each use: a static copy of the pointer
// would be set up at start-up in an order no one controls, and the C run-time start-up of a tool
// may already make a card before it is.
const uint16_t* upper_half() {
    return code_pages::single_byte_table(866);
}

void append_utf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

std::optional<char> to_cp866(char32_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    for (int k = 0; k < 128; ++k) {
        if (upper_half()[k] == c)
            return static_cast<char>(0x80 + k);
    }
    return std::nullopt;
}

} // namespace

std::string cp866_to_utf8(const std::string& cp866) {
    std::string out;
    for (char ch : cp866) {
        const auto b = static_cast<uint8_t>(ch);
        append_utf8(out, b < 0x80 ? b : upper_half()[b - 0x80]);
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
