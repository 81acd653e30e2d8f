// Code-page conversion with the buffer rules of Windows: a size of 0 asks for the size needed, a
// length of -1 takes the text through its terminator, a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER.
#include "code_pages.hpp"
#include "pc.hpp"
#include "win32_text.h"

#include <cstring>
#include <optional>
#include <vector>

namespace win32 {
namespace {

// U+FFFD, the Unicode replacement character, stands in for each byte or unit that a lenient
// conversion cannot translate.
constexpr WCHAR replacement_char = 0xFFFD;

// Maps the pseudo code pages to the configured ones, with CP_THREAD_ACP sharing the ANSI page. Any
// other page passes only when it is UTF-8 or has a single-byte table. A configured page is
// returned unchecked here, and checked_code_page then tests it with known_code_page.
std::optional<unsigned> resolve_code_page(UINT code_page) {
    switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return pc().config().ansi_code_page;
    case CP_OEMCP:
        return pc().config().oem_code_page;
    default:
        break;
    }
    if (code_page == CP_UTF8 || code_pages::single_byte_table(code_page))
        return code_page;
    return std::nullopt;
}

bool known_code_page(unsigned code_page) {
    return code_page == CP_UTF8 || code_pages::single_byte_table(code_page) != nullptr;
}

// Values below 0x10000 take one unit and larger ones a surrogate pair. For example, U+1F600 leaves
// 0xF600 after the subtraction, giving high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 =
// 0xDE00.
void append_code_point(std::vector<WCHAR>& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<WCHAR>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
}

// Length of the valid UTF-8 sequence at p (at most n bytes) and its code point; 0 when invalid.
size_t utf8_sequence(const unsigned char* p, size_t n, uint32_t& cp) {
    // Each form gives the lead-byte mask and pattern, the sequence length and the smallest code
    // point that length may carry. The minimum rejects overlong forms such as C0 80 for U+0000.
    static const struct {
        unsigned char lead_mask, lead_bits;
        size_t length;
        uint32_t minimum;
    } forms[] = {{0x80, 0x00, 1, 0},
                 {0xE0, 0xC0, 2, 0x80},
                 {0xF0, 0xE0, 3, 0x800},
                 {0xF8, 0xF0, 4, 0x10000}};
    // A continuation byte (10xxxxxx) or a lead of F8 and up matches no form, so it falls through
    // to the final return 0.
    for (const auto& form : forms) {
        if ((p[0] & form.lead_mask) != form.lead_bits)
            continue;
        // A sequence cut off by the end of the input is invalid rather than read past n.
        if (form.length > n)
            return 0;
        // Example: for C3 A9, the lead keeps 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
        cp = p[0] & static_cast<unsigned char>(~form.lead_mask);
        for (size_t i = 1; i < form.length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Encoded surrogates and values above U+10FFFF are rejected even when their bytes are well
        // formed.
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        return cp < form.minimum || cp > 0x10FFFF || surrogate ? 0 : form.length;
    }
    return 0;
}

// In strict mode the first invalid sequence fails the call and leaves out partly filled. Lenient
// mode writes one U+FFFD per bad byte and resumes at the very next byte.
bool decode_utf8(const unsigned char* p, size_t n, bool strict, std::vector<WCHAR>& out) {
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        const size_t length = utf8_sequence(p + i, n - i, cp);
        if (length == 0) {
            if (strict)
                return false;
            out.push_back(replacement_char);
            ++i;
            continue;
        }
        append_code_point(out, cp);
        i += length;
    }
    return true;
}

// Bytes below 0x80 map to themselves. The table holds the 128 upper bytes, indexed by the byte
// minus 0x80, and out must hold n units.
void decode_single_byte(const uint16_t* table, const unsigned char* p, size_t n, WCHAR* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = p[i] < 0x80 ? p[i] : table[p[i] - 0x80];
}

// A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A lone surrogate fails in strict mode and
// otherwise becomes U+FFFD, written as EF BF BD.
bool encode_utf8(const WCHAR* w, size_t n, bool strict, std::string& out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = w[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        const bool low_next = i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF;
        if (high && low_next) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict)
                return false;
            cp = replacement_char;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return true;
}

// Looks each unit above 0x7F up in the 128-entry table, and the byte written is 0x80 plus its
// index. Units with no entry become default_char. The output has exactly one byte per unit, and
// the return tells whether any default was used.
bool encode_single_byte(const uint16_t* table, const WCHAR* w, size_t n, char default_char,
                        std::string& out) {
    bool used_default = false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (w[i] < 0x80) {
            out[i] = static_cast<char>(w[i]);
            continue;
        }
        const uint16_t* found = std::find(table, table + 128, w[i]);
        used_default = used_default || found == table + 128;
        out[i] = found == table + 128 ? default_char : static_cast<char>(0x80 + (found - table));
    }
    return used_default;
}

// Shared buffer rule for both directions: a size of 0 returns the count needed without writing. A
// count above size fails with ERROR_INSUFFICIENT_BUFFER and leaves the buffer untouched.
template <typename Unit> int deliver(const Unit* result, size_t count, Unit* buffer, int size) {
    if (size == 0)
        return static_cast<int>(count);
    if (count > static_cast<size_t>(size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, result, count * sizeof(Unit));
    return static_cast<int>(count);
}

// The code page a conversion works in, after the checks of its arguments both directions share;
// nullopt with ERROR_INVALID_PARAMETER when they fail.
std::optional<unsigned> checked_code_page(UINT code_page, const void* in, int length,
                                          const void* out, int size) {
    // The input must be non-null with a length of -1 or above 0. The output may be null only when
    // size is 0, which is the size query.
    const bool arguments_ok = in && length != 0 && length >= -1 && size >= 0 && (out || size == 0);
    const std::optional<unsigned> cp = arguments_ok ? resolve_code_page(code_page) : std::nullopt;
    // An unknown page, or a configured ANSI or OEM page without a table, fails exactly like a bad
    // argument.
    if (!cp || !known_code_page(*cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return cp;
}

// With -1 the count includes the terminator, so "abc" gives 4 and the output also carries a
// converted terminator.
template <typename Unit> size_t input_length(const Unit* text, int length) {
    if (length >= 0)
        return static_cast<size_t>(length);
    size_t n = 0;
    while (text[n])
        ++n;
    return n + 1;
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length,
                                          LPWSTR wide, int size) {
    const std::optional<unsigned> cp = checked_code_page(code_page, text, length, wide, size);
    if (!cp)
        return 0;
    // Flags are rejected only for UTF-8; the single-byte path ignores them.
    if (*cp == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t n = input_length(text, length);
    if (*cp != CP_UTF8) {
        // One unit a byte: the size is known without decoding, and the text is decoded in place.
        if (size != 0 && n > static_cast<size_t>(size)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        if (size != 0)
            decode_single_byte(code_pages::single_byte_table(*cp), bytes, n, wide);
        return static_cast<int>(n);
    }
    // UTF-8 output length depends on the text, so the text is decoded in full even for a size
    // query. Reserving n is enough because each byte yields at most one unit.
    std::vector<WCHAR> out;
    out.reserve(n);
    if (!decode_utf8(bytes, n, flags & MB_ERR_INVALID_CHARS, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return deliver(out.data(), out.size(), wide, size);
}

extern "C" int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int length,
                                          LPSTR text, int size, LPCSTR default_char,
                                          LPBOOL used_default) {
    // When call_fails reports this call, it returns 0 before looking at any argument or buffer.
    if (call_fails("WideCharToMultiByte"))
        return 0;
    const std::optional<unsigned> cp = checked_code_page(code_page, wide, length, text, size);
    if (!cp)
        return 0;
    const size_t n = input_length(wide, length);
    std::string out;
    out.reserve(n);
    if (*cp == CP_UTF8) {
        // For UTF-8, passing a default character or a used-default flag is a parameter error, and
        // this is checked before the flags.
        if (default_char || used_default) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (!encode_utf8(wide, n, flags & WC_ERR_INVALID_CHARS, out)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        // Without a caller default, unmapped units become '?'. used_default is written whenever it
        // is given, whether or not a default was needed.
        const bool defaulted = encode_single_byte(code_pages::single_byte_table(*cp), wide, n,
                                                  default_char ? *default_char : '?', out);
        if (used_default)
            *used_default = defaulted;
    }
    // Both encodings build the whole output first, so a size query costs a full conversion.
    return deliver(out.data(), out.size(), text, size);
}

extern "C" UINT WINAPI GetACP(void) {
    return pc().config().ansi_code_page;
}

extern "C" UINT WINAPI GetOEMCP(void) {
    return pc().config().oem_code_page;
}

extern "C" UINT WINAPI GetConsoleOutputCP(void) {
    return pc().config().console_output_code_page;
}

// The console input page reported is the configured OEM page.
extern "C" UINT WINAPI GetConsoleCP(void) {
    return pc().config().oem_code_page;
}
