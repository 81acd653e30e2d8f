// Wide formatting of the safe string functions: numbers go through the C library one conversion
// at a time, strings and characters are copied as the wide and narrow conversions demand.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ntstrsafe.h"
#include "wdm_internal.hpp"

namespace {

using Wide = std::basic_string<WCHAR>;

// Copies at most limit bytes and stops at a zero byte. Each byte from 0x80 up becomes '?', so only
// ASCII passes through unchanged.
void append_narrow(Wide& out, const char* text, size_t limit) {
    for (size_t i = 0; i < limit && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out.push_back(c < 0x80 ? c : '?');
    }
}

void append_wide(Wide& out, const WCHAR* text, size_t limit) {
    for (size_t i = 0; i < limit && text[i]; ++i)
        out.push_back(text[i]);
}

// Pads a converted string or character to its field width.
void pad(Wide& out, size_t start, int width, bool left) {
    // Counts only what this directive appended. Example: width 5 after "ab" adds 3 spaces,
    // inserted before "ab", or appended after it with the '-' flag.
    const size_t length = out.size() - start;
    if (width <= 0 || length >= static_cast<size_t>(width))
        return;
    const Wide fill(static_cast<size_t>(width) - length, ' ');
    if (left)
        out.append(fill);
    else
        out.insert(start, fill);
}

// One %-directive of a format string, as parsed.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    int longs = 0; // 0: int, 1: long, 2: long long
    char conversion = 0;
};

// Reads one directive starting just after '%'. Example: "-5.2s" gives flags "-", width 5,
// precision 2 and conversion 's'. A '*' takes the width from the arguments, "I64" or each 'l'
// raises longs, and 'h' is accepted but changes nothing.
const WCHAR* parse(const WCHAR* f, Directive& directive, va_list& args) {
    while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0')
        directive.flags.push_back(static_cast<char>(*f++));
    if (*f == '*') {
        directive.width = va_arg(args, int);
        ++f;
    }
    for (; *f >= '0' && *f <= '9'; ++f)
        directive.width = (directive.width < 0 ? 0 : directive.width * 10) + (*f - '0');
    if (*f == '.') {
        directive.precision = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f)
            directive.precision = directive.precision * 10 + (*f - '0');
    }
    if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
        directive.longs = 2;
        f += 3;
    }
    for (; *f == 'l' || *f == 'h'; ++f)
        directive.longs += *f == 'l' ? 1 : 0;
    directive.conversion = static_cast<char>(*f);
    // If the format ends inside a directive, this stays on the terminator, so the caller's loop
    // stops there rather than reading past it.
    return *f ? f + 1 : f;
}

void number(Wide& out, const Directive& directive, va_list& args) {
    // Rebuilds a narrow printf format for one number. Example: flags "0", width 8, longs 1 and 'x'
    // give "%08lx", and the argument is then read with the matching type.
    std::string format = "%" + directive.flags;
    if (directive.width >= 0)
        format += std::to_string(directive.width);
    if (directive.precision >= 0)
        format += "." + std::to_string(directive.precision);
    format += directive.longs >= 2 ? "ll" : directive.longs == 1 ? "l" : "";
    format += directive.conversion;
    char text[80];
    if (directive.longs >= 2)
        std::snprintf(text, sizeof text, format.c_str(), va_arg(args, long long));
    else if (directive.longs == 1)
        std::snprintf(text, sizeof text, format.c_str(), va_arg(args, long));
    else
        std::snprintf(text, sizeof text, format.c_str(), va_arg(args, int));
    // Copies up to snprintf's terminator. A number longer than the 80-byte buffer arrives cut
    // short.
    append_narrow(out, text, sizeof text);
}

void convert(Wide& out, const Directive& directive, va_list& args) {
    const size_t start = out.size();
    // A precision limits how many characters of a string are copied; without one, strings run to
    // their terminator.
    const size_t limit =
        directive.precision >= 0 ? static_cast<size_t>(directive.precision) : SIZE_MAX;
    const bool left = directive.flags.find('-') != std::string::npos;
    switch (directive.conversion) {
    case 's':
        append_wide(out, va_arg(args, const WCHAR*), limit);
        break;
    case 'S':
        append_narrow(out, va_arg(args, const char*), limit);
        break;
    case 'c':
        out.push_back(static_cast<WCHAR>(va_arg(args, int)));
        break;
    case 'C': {
        // 'C' takes a narrow character, so a byte from 0x80 up appears as '?'.
        const char c = static_cast<char>(va_arg(args, int));
        append_narrow(out, &c, 1);
        break;
    }
    // '%' and the numbers return before pad: "%%" takes no width, and numbers already got theirs
    // from snprintf.
    case '%':
        out.push_back('%');
        return;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        number(out, directive, args);
        return;
    default:
        wdm::bugcheck("RtlStringCbPrintfW with a conversion it does not know");
    }
    pad(out, start, directive.width, left);
}

} // namespace

extern "C" {

NTSTATUS RtlStringCbPrintfW(PWSTR dest, SIZE_T dest_bytes, PCWSTR format, ...) {
    // Capacity in WCHARs, with one kept for the terminator. Example: 8 bytes give 4 chars, so at
    // most 3 characters of text.
    const size_t chars = dest_bytes / sizeof(WCHAR);
    if (chars == 0)
        return STATUS_INVALID_PARAMETER;
    Wide text;
    va_list args;
    va_start(args, format);
    // The whole result is built before anything is written, so dest is only ever touched by the
    // final bounded copy.
    for (const WCHAR* f = format; *f;) {
        if (*f != '%') {
            text.push_back(*f++);
            continue;
        }
        Directive directive;
        f = parse(f + 1, directive, args);
        convert(text, directive, args);
    }
    va_end(args);
    const size_t kept = std::min(text.size(), chars - 1);
    text.copy(dest, kept);
    dest[kept] = 0;
    // On overflow, dest still holds the truncated text, terminated.
    return kept < text.size() ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
}

} // extern "C"
