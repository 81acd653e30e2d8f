// Conversions between the card's record fields and their JSON form: binary fields as hex
// strings, text fields as UTF-8, codes as "0x" hex, dates as "DD.MM.YYYY", times as "HH:MM".
#pragma once

#include "card_state.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>
#include <string>

namespace card_model::json_fields {

using nlohmann::json;

// A whole number within the range of T; anything else (a fraction, text, a number the field
// cannot hold) throws instead of being cut to the field's width.
template <class T> T number(const json& j) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<T>::max()))
            return static_cast<T>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (std::is_signed_v<T> && v >= static_cast<int64_t>(std::numeric_limits<T>::min()))
            return static_cast<T>(v);
    }
    throw std::invalid_argument("not a number within the field's range: " + j.dump());
}

// A field that may be missing: its default then.
template <class T> T optional_number(const json& j, const char* key, T fallback) {
    return j.contains(key) ? number<T>(j.at(key)) : fallback;
}

std::string hex(const uint8_t* bytes, size_t size);
void unhex(const std::string& s, uint8_t* bytes, size_t size); // throws on a wrong length

template <size_t N> std::string hex(const std::array<uint8_t, N>& a) {
    return hex(a.data(), N);
}
template <size_t N> std::array<uint8_t, N> unhex(const std::string& s) {
    std::array<uint8_t, N> a{};
    unhex(s, a.data(), N);
    return a;
}
template <size_t N> std::array<uint8_t, N> unhex(const json& j) {
    return unhex<N>(j.get<std::string>());
}

// Text without its padding zero bytes; reading pads it again.
std::string text(const uint8_t* bytes, size_t size);
void untext(const std::string& utf8, uint8_t* bytes, size_t size);
template <size_t N> std::string text(const std::array<uint8_t, N>& a) {
    return text(a.data(), N);
}
template <size_t N> std::array<uint8_t, N> untext(const std::string& utf8) {
    std::array<uint8_t, N> a{};
    untext(utf8, a.data(), N);
    return a;
}
template <size_t N> std::array<uint8_t, N> untext(const json& j) {
    return untext<N>(j.get<std::string>());
}

// Each field read from its text also reads from a JSON value, which must then be a string.
std::string code(uint16_t value);
uint16_t uncode(const std::string& s);
uint16_t uncode(const json& j);

std::string date(const Date& d);
Date undate(const std::string& s);
Date undate(const json& j);
std::string time(const Time& t);
Time untime(const std::string& s);
Time untime(const json& j);

json names(const Names& n);
Names unnames(const json& j);

} // namespace card_model::json_fields
