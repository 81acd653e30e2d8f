// Conversions between the card's record fields and their JSON form: binary fields as hex
// strings, text fields as UTF-8, codes as "0x" hex, dates as "DD.MM.YYYY", times as "HH:MM".
#pragma once

#include "card_state.hpp"

#include <nlohmann/json.hpp>

namespace card_model::json_fields {

using nlohmann::json;

std::string hex(const uint8_t* bytes, size_t size);
void unhex(const std::string& s, uint8_t* bytes, size_t size); // throws on a wrong length

template <size_t N> std::string hex(const std::array<uint8_t, N>& a) {
    return hex(a.data(), N);
}
template <size_t N> std::array<uint8_t, N> unhex(const json& j) {
    std::array<uint8_t, N> a{};
    unhex(j.get<std::string>(), a.data(), N);
    return a;
}

// Text without its padding zero bytes; reading pads it again.
std::string text(const uint8_t* bytes, size_t size);
void untext(const json& j, uint8_t* bytes, size_t size);
template <size_t N> std::string text(const std::array<uint8_t, N>& a) {
    return text(a.data(), N);
}
template <size_t N> std::array<uint8_t, N> untext(const json& j) {
    std::array<uint8_t, N> a{};
    untext(j, a.data(), N);
    return a;
}

std::string code(uint16_t value);
uint16_t uncode(const json& j);

std::string date(const Date& d);
Date undate(const json& j);
std::string time(const Time& t);
Time untime(const json& j);

json names(const Names& n);
Names unnames(const json& j);

} // namespace card_model::json_fields
