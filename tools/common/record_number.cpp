/*
 * Parses record numbers from text: a strict form for options, where the whole string must be
 * digits, and a lenient form for commands that skips leading spaces, takes a sign and stops at the
 * first non-digit.
 */
#include "record_number.h"

#include <cctype>
#include <limits>

namespace {

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads the digits from position at on; stops at the first other character.
long long read_digits(const std::string& text, std::size_t& at, bool negative) {
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        const int digit = text[at] - '0';
        // Saturates instead of overflowing: once another digit would exceed the long long maximum,
        // the value stays at that maximum for all later digits.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<long long> parse_option_record_number(const std::string& text) {
    std::size_t at = 0;
    const long long value = read_digits(text, at, false);
    // No sign is accepted here, so "+5", "12a" and "" all give nullopt.
    if (text.empty() || at != text.size())
        return std::nullopt;
    return value;
}

long long parse_command_record_number(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Example: "  -42abc" yields -42, and "abc" yields 0.
    return read_digits(text, at, negative);
}
