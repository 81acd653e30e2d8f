// Wide formatting: numbers as the C library formats them, wide and narrow strings and
// characters, and a text cut to its buffer.
#include <gtest/gtest.h>

#include <string>

#include "ntstrsafe.h"

namespace {

// Lets u"" literals stand where the format functions take PCWSTR.
PCWSTR w(const char16_t* s) {
    return reinterpret_cast<PCWSTR>(s);
}

std::u16string text(const WCHAR* s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s));
}

// Worked values: %08x of 0xABC gives 00000abc, %02X of 0xF gives 0F, %5d of -42 gives "  -42", and
// %-3u of 7 gives "7  ".
TEST(RtlFormat, ConversionsOfNumbersStringsAndCharacters) {
    WCHAR out[64];
    ASSERT_EQ(RtlStringCbPrintfW(out, sizeof out, w(u"%s&%08x%02X|%5d|%-3u|%I64x"), u"Wide\x0416",
                                 0xABCu, 0xFu, -42, 7u, 0x123456789ull),
              STATUS_SUCCESS);
    EXPECT_EQ(text(out), u"Wide\x0416&00000abc0F|  -42|7  |123456789");
    // %S and %C take a narrow string and character, while %c takes a wide one; the narrow 0xE9
    // comes out as '?'.
    ASSERT_EQ(
        RtlStringCbPrintfW(out, sizeof out, w(u"%S (%C%C%c) 100%%"), "SDHC", 'A', 0xE9, 0x0411),
        STATUS_SUCCESS);
    EXPECT_EQ(text(out), u"SDHC (A?\x0411) 100%");
}

// Five WCHARs hold four characters and a terminator. The eight-digit number is cut to "0000" and
// reported as an overflow, "abcd" fits exactly, and a zero size is refused.
TEST(RtlFormat, TextCutToTheBufferIsTerminatedAndReported) {
    WCHAR out[5];
    EXPECT_EQ(RtlStringCbPrintfW(out, sizeof out, w(u"%08X"), 0x1234u), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(text(out), u"0000");
    EXPECT_EQ(RtlStringCbPrintfW(out, sizeof out, w(u"%S"), "abcd"), STATUS_SUCCESS);
    EXPECT_EQ(text(out), u"abcd");
    EXPECT_EQ(RtlStringCbPrintfW(out, 0, w(u"x")), STATUS_INVALID_PARAMETER);
}

} // namespace
