// Counted wide strings and their comparison.
#include "wdm_internal.hpp"

namespace wdm {

// Each code unit below 0x80 keeps its value; every other code unit becomes '?'.
std::string narrow(const WCHAR* text, size_t chars) {
    std::string out;
    out.reserve(chars);
    for (size_t i = 0; i < chars; ++i)
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return out;
}

std::string narrow(PCUNICODE_STRING text) {
    // Length counts bytes, so it is halved to get characters. A null string or buffer gives an
    // empty result.
    return text && text->Buffer ? narrow(text->Buffer, text->Length / sizeof(WCHAR))
                                : std::string();
}

std::string narrow(PCWSTR text) {
    size_t chars = 0;
    // Null text counts as zero characters and yields an empty string.
    while (text && text[chars])
        ++chars;
    return narrow(text, chars);
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace wdm

extern "C" {

void RtlInitUnicodeString(PUNICODE_STRING string, PCWSTR source) {
    size_t chars = 0;
    while (source && source[chars])
        ++chars;
    string->Buffer = const_cast<PWCH>(source);
    // Example: "abc" gives Length 6 bytes without the terminator and MaximumLength 8 with it. A
    // null source gives 0 for both.
    string->Length = static_cast<USHORT>(chars * sizeof(WCHAR));
    string->MaximumLength = source ? static_cast<USHORT>(string->Length + sizeof(WCHAR)) : 0;
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN case_insensitive) {
    // Comparison runs on the narrowed ASCII forms, so case folding covers only A to Z.
    std::string left = wdm::narrow(a), right = wdm::narrow(b);
    if (case_insensitive)
        return wdm::lower(left) == wdm::lower(right);
    return left == right;
}

} // extern "C"
