// The log texts are written here in UTF-8 so that they stay readable, but the card's records, the
// catalogue and the hyphenation work on CP866 bytes. These converters turn one into the other; the
// constexpr form converts a literal while the program is compiled.
#ifndef ICINFO_CP866_TEXT_H
#define ICINFO_CP866_TEXT_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// One character decoded from UTF-8 and mapped to CP866.
struct Cp866Char {
    std::size_t utf8_length; // 0: the bytes are not UTF-8 or the character has no CP866 byte
    char byte;
};

// ASCII stays as it is; the Cyrillic alphabet, Ё and ё map to their CP866 bytes.
constexpr Cp866Char cp866_char_at(std::string_view utf8, std::size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80)
        return {1, static_cast<char>(lead)};
    if ((lead & 0xE0) != 0xC0 || at + 1 >= utf8.size())
        return {0, 0};
    const auto next = static_cast<unsigned char>(utf8[at + 1]);
    if ((next & 0xC0) != 0x80)
        return {0, 0};
    const unsigned code_point = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
    if (code_point >= 0x410 && code_point <= 0x43F) // А..Я, а..п
        return {2, static_cast<char>(0x80 + code_point - 0x410)};
    if (code_point >= 0x440 && code_point <= 0x44F) // р..я
        return {2, static_cast<char>(0xE0 + code_point - 0x440)};
    if (code_point == 0x401) // Ё
        return {2, static_cast<char>(0xF0)};
    if (code_point == 0x451) // ё
        return {2, static_cast<char>(0xF1)};
    return {0, 0};
}

// A CP866 text converted from a UTF-8 literal of N bytes; it never needs more room than that.
template <std::size_t N> struct Cp866Text {
    char bytes[N] = {};
    constexpr const char* c_str() const { return bytes; }
};

// Used in a constant expression, a character without a CP866 byte stops the build.

template <std::size_t N> constexpr Cp866Text<N> cp866_text(const char (&utf8)[N]) {
    Cp866Text<N> text;
    const std::string_view source(utf8, N - 1);
    std::size_t out = 0;
    for (std::size_t at = 0; at < source.size();) {
        const Cp866Char c = cp866_char_at(source, at);
        if (c.utf8_length == 0)
            throw std::invalid_argument("no CP866 byte for a character of the text");
        text.bytes[out++] = c.byte;
        at += c.utf8_length;
    }
    return text;
}

// The same conversion at run time; false, and out unchanged, when a character has no CP866 byte.
bool utf8_to_cp866(std::string_view utf8, std::string& out);

#endif
