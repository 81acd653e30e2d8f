/*
 * Converts text between code pages by way of UTF-16; each conversion is called twice, first to
 * measure and then to fill a buffer of exactly that size.
 */
#include "recode.hpp"

namespace win32 {

std::string recode(const std::string& text, UINT from, UINT to, DWORD flags) {
    const int n = static_cast<int>(text.size());
    const int wide_size = n ? MultiByteToWideChar(from, flags, text.data(), n, nullptr, 0) : 0;
    // An empty text is returned as it is without calling the conversion, and so is a text whose
    // measure fails.
    if (wide_size == 0)
        return text;
    std::basic_string<WCHAR> wide(static_cast<size_t>(wide_size), 0);
    MultiByteToWideChar(from, flags, text.data(), n, wide.data(), wide_size);
    const int size =
        WideCharToMultiByte(to, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return text;
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(to, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace win32
