/*
 * Converts the card's fixed-size record fields to the strings a JSON state file holds and back,
 * and each reader throws std::invalid_argument on text it cannot map exactly. Binary arrays become
 * lowercase hex, zero-padded CP866 text becomes UTF-8, 16-bit codes become "0x" and four hex
 * digits, and dates and times become numbers split by a separator, read by one shared helper. The
 * JSON overloads take the string out of the value and pass it to the string reader.
 */
#include "json_fields.hpp"

#include "cp866.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace card_model::json_fields {

namespace {

// Both cases are accepted, so unhex reads "AB" and "ab" alike, though hex writes only lowercase.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
}

// Reads numbers separated by sep, each within its limit; throws unless the whole text matches.
// (Every record of a log has a date and a time: nothing here allocates.)
template <size_t N>
std::array<unsigned, N> numbers(const std::string& s, char sep, const unsigned (&limits)[N]) {
    std::array<unsigned, N> out{};
    size_t at = 0;
    // Example "07.03.2024" with '.': field 0 ends at the '.' at index 2 and gives 7, field 1 runs
    // from 3 to the '.' at 5 and gives 3, and the last field takes the rest, 6 to 10, giving 2024.
    for (size_t k = 0; k < N; ++k) {
        const size_t end = k + 1 < N ? s.find(sep, at) : s.size();
        // A missing separator gives length 0 and throws; the last field takes all that is left, so
        // an extra separator there counts as a non-digit and throws.
        const size_t length = end == std::string::npos ? 0 : end - at;
        // No more than five digits, so v stays below 100000 and cannot overflow unsigned before
        // the limit check.
        if (length == 0 || length > 5 ||
            !std::all_of(s.begin() + at, s.begin() + at + length,
                         [](char c) { return c >= '0' && c <= '9'; }))
            throw std::invalid_argument("malformed date or time: " + s);
        unsigned v = 0;
        for (size_t i = at; i < at + length; ++i)
            v = v * 10 + static_cast<unsigned>(s[i] - '0');
        // The limits are only the widths of the target fields, so undate accepts day 40 or month
        // 13.
        if (v > limits[k])
            throw std::invalid_argument("out of range: " + s);
        out[k] = v;
        at = end + 1;
    }
    return out;
}

} // namespace

std::string hex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 0xF];
    }
    return s;
}

void unhex(const std::string& s, uint8_t* bytes, size_t size) {
    if (s.size() != 2 * size)
        throw std::invalid_argument("hex field of the wrong length");
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(hex_digit(s[2 * i]) << 4 | hex_digit(s[2 * i + 1]));
}

std::string text(const uint8_t* bytes, size_t size) {
    // Only trailing zeros are padding; a zero byte inside the text is kept.
    while (size > 0 && bytes[size - 1] == 0)
        --size;
    return cp866_to_utf8(std::string(reinterpret_cast<const char*>(bytes), size));
}

void untext(const std::string& utf8, uint8_t* bytes, size_t size) {
    const auto cp866 = utf8_to_cp866(utf8);
    if (!cp866 || cp866->size() > size)
        throw std::invalid_argument("text field not CP866 or too long");
    // The zero fill makes the bytes past the text padding; text of exactly size bytes leaves none.
    std::fill(bytes, bytes + size, 0);
    std::copy(cp866->begin(), cp866->end(), bytes);
}

std::string code(uint16_t value) {
    char s[8];
    // Four uppercase digits, so any uint16_t gives six characters and fits in s.
    std::snprintf(s, sizeof s, "0x%04X", value);
    return s;
}

uint16_t uncode(const std::string& s) {
    if (s.size() != 6 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        throw std::invalid_argument("malformed code: " + s);
    uint8_t b[2];
    // The first digit pair is the high byte: "0x1A2B" gives b = {0x1A, 0x2B} and so 0x1A2B.
    unhex(s.substr(2), b, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint16_t uncode(const json& j) {
    return uncode(j.get<std::string>());
}

std::string date(const Date& d) {
    char s[16];
    std::snprintf(s, sizeof s, "%02u.%02u.%04u", d.day, d.month, d.year);
    return s;
}

Date undate(const std::string& s) {
    const auto v = numbers(s, '.', {255u, 255u, 65535u});
    return Date{static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                static_cast<uint16_t>(v[2])};
}

Date undate(const json& j) {
    return undate(j.get<std::string>());
}

std::string time(const Time& t) {
    char s[8];
    std::snprintf(s, sizeof s, "%02u:%02u", t.hours, t.minutes);
    return s;
}

Time untime(const std::string& s) {
    // v[0] is the hours and v[1] the minutes of "HH:MM".
    const auto v = numbers(s, ':', {255u, 255u});
    return Time{static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[0])};
}

Time untime(const json& j) {
    return untime(j.get<std::string>());
}

json names(const Names& n) {
    return json{{"last_name", text(n.last)},
                {"first_name", text(n.first)},
                {"fathers_name", text(n.father)},
                {"login", text(n.login)}};
}

Names unnames(const json& j) {
    return Names{untext<32>(j.at("last_name")), untext<32>(j.at("first_name")),
                 untext<32>(j.at("fathers_name")), untext<32>(j.at("login"))};
}

} // namespace card_model::json_fields
