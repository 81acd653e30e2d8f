/*
 * Checks conversion between code pages and UTF-16 on the simulated PC: byte round trips, one text
 * across several pages, ANSI and OEM pages set by the PC, default characters, size rules, UTF-8
 * rules and the console output page. The wide and narrow helpers size their output so it always
 * fits, then keep only the n units written, so a failed conversion gives an empty string.
 */
#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Text : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
    std::u16string wide(UINT cp, const std::string& text, DWORD flags = 0) {
        // In these code pages each input byte gives at most one UTF-16 unit, plus one spare.
        std::vector<WCHAR> out(text.size() + 1);
        const int n = MultiByteToWideChar(cp, flags, text.data(), static_cast<int>(text.size()),
                                          out.data(), static_cast<int>(out.size()));
        return std::u16string(out.begin(), out.begin() + n);
    }
    std::string narrow(UINT cp, const std::u16string& text, BOOL* used = nullptr,
                       const char* default_char = nullptr) {
        // Four bytes per UTF-16 unit is more than any tested code page needs.
        std::string out(text.size() * 4, '\0');
        const int n = WideCharToMultiByte(cp, 0, reinterpret_cast<const WCHAR*>(text.data()),
                                          static_cast<int>(text.size()), out.data(),
                                          static_cast<int>(out.size()), default_char, used);
        return out.substr(0, static_cast<size_t>(n));
    }
};

TEST_F(Text, EverySingleByteRoundTrips) {
    for (UINT cp : {866u, 1251u, 20866u}) {
        // Every byte from 0x01 to 0xFF must come back unchanged, so no two bytes in these tables
        // may share one character.
        for (int b = 0x01; b <= 0xFF; ++b) {
            const std::string byte(1, static_cast<char>(b));
            EXPECT_EQ(byte, narrow(cp, wide(cp, byte))) << cp << " " << b;
        }
    }
}

struct Word {
    UINT cp;
    const char* bytes;
};

// The same Cyrillic word in each code page.
const Word words[] = {
    {866, "\x8F\xE0\xA8\xA2\xA5\xE2"},
    {1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
    {20866, "\xF0\xD2\xC9\xD7\xC5\xD4"},
    {CP_UTF8, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
};

TEST_F(Text, SameTextInEveryCodePage) {
    // Covers all 16 ordered pairs, including each page with itself.
    for (const Word& from : words)
        for (const Word& to : words)
            EXPECT_EQ(to.bytes, narrow(to.cp, wide(from.cp, from.bytes)))
                << from.cp << "->" << to.cp;
}

TEST_F(Text, AnsiAndOemFollowThePc) {
    // The default PC uses 1251 as its ANSI page and 866 as its OEM page.
    EXPECT_EQ(wide(1251, "\xCF"), wide(CP_ACP, "\xCF"));
    EXPECT_EQ(wide(866, "\x8F"), wide(CP_OEMCP, "\x8F"));
    pc.config().ansi_code_page = 20866;
    pc.apply();
    EXPECT_EQ(wide(20866, "\xCF"), wide(CP_ACP, "\xCF"));
    EXPECT_EQ(20866u, GetACP());
}

TEST_F(Text, UnmappableCharacterBecomesTheDefaultCharacter) {
    BOOL used = FALSE;
    // U+20AC has no byte in 866, so the default ? is written and used is set.
    EXPECT_EQ("a?b", narrow(866, u"a\u20ACb", &used));
    EXPECT_TRUE(used);
    EXPECT_EQ("a*b", narrow(1251, u"a\u00E9b", &used, "*"));
    EXPECT_TRUE(used);
    EXPECT_EQ("ab", narrow(1251, u"ab", &used));
    EXPECT_FALSE(used);
}

TEST_F(Text, SizeRules) {
    WCHAR out[4];
    EXPECT_EQ(6, MultiByteToWideChar(1251, 0, "hello", -1, nullptr, 0)); // terminator counted
    EXPECT_EQ(0, MultiByteToWideChar(1251, 0, "hello", -1, out, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // A zero length is an invalid parameter, not an empty result.
    EXPECT_EQ(0, MultiByteToWideChar(1251, 0, "hello", 0, out, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(1250, 0, "a", 1, out, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    const WCHAR empty[] = {0};
    char text[2];
    // An empty string passed with -1 writes only its terminator and counts it.
    EXPECT_EQ(1, WideCharToMultiByte(866, 0, empty, -1, text, 2, nullptr, nullptr));
    EXPECT_EQ('\0', text[0]);
}

TEST_F(Text, Utf8Rules) {
    WCHAR out[8];
    // C0 80 is an overlong form. It fails under MB_ERR_INVALID_CHARS, and without the flag each of
    // its two bytes becomes U+FFFD.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC0\x80", 3, out, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    EXPECT_EQ(u"a\uFFFD\uFFFD", wide(CP_UTF8, "a\xC0\x80"));
    EXPECT_EQ(u"\U0001F600", wide(CP_UTF8, "\xF0\x9F\x98\x80"));
    BOOL used = FALSE;
    char text[8];
    const WCHAR a[] = {'a'};
    // For CP_UTF8, the used-default pointer must be null.
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, a, 1, text, 8, nullptr, &used));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // A lone surrogate is written as the three bytes of U+FFFD.
    EXPECT_EQ("\xEF\xBF\xBD", narrow(CP_UTF8, std::u16string(1, static_cast<char16_t>(0xD800))));
}

TEST_F(Text, ConsoleOutputCodePage) {
    EXPECT_EQ(1251u, GetConsoleOutputCP());
    pc.config().console_output_code_page = 65001;
    pc.apply();
    EXPECT_EQ(65001u, GetConsoleOutputCP());
}

} // namespace
