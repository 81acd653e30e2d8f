#include "code_page_text.h"

#include <win32_testing.hpp>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* cp866;
    const char* ansi;
};

// Cyrillic in CP866 and in CP1251.
const Case pairs[] = {
    {"\x8F\xE0\xA8\xA2\xA5\xE2", "\xCF\xF0\xE8\xE2\xE5\xF2"}, // "Privet" in Cyrillic
    {"\xF0\xF1", "\xA8\xB8"},                                 // capital and small yo
    {"C:\\lists\\\x8C\xAE\xA9.fdb", "C:\\lists\\\xCC\xEE\xE9.fdb"},
    {"", ""},
};

class CodePageText : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
};

TEST_F(CodePageText, ConvertsBetweenCp866AndAnsiBothWays) {
    for (const Case& c : pairs) {
        std::string ansi = "unchanged";
        std::string cp866 = "unchanged";
        EXPECT_TRUE(cp866_to_ansi(ansi, c.cp866));
        EXPECT_EQ(c.ansi, ansi);
        EXPECT_TRUE(ansi_to_cp866(cp866, c.ansi));
        EXPECT_EQ(c.cp866, cp866);
    }
}

TEST_F(CodePageText, OutAndInMayBeTheSameString) {
    std::string text = "\xCF\xF0\xE8";
    EXPECT_TRUE(ansi_to_cp866(text, text));
    EXPECT_EQ("\x8F\xE0\xA8", text);
}

TEST_F(CodePageText, CharacterWithoutMappingBecomesDefaultCharacter) {
    std::string cp866;
    EXPECT_TRUE(ansi_to_cp866(cp866, "price \x88 5")); // euro sign, absent from CP866
    EXPECT_EQ("price ? 5", cp866);
}

TEST_F(CodePageText, OemToAnsiFollowsTheConfiguredCodePages) {
    std::string ansi;
    EXPECT_TRUE(oem_to_ansi(ansi, "\x8F\xE0\xA8"));
    EXPECT_EQ("\xCF\xF0\xE8", ansi);
    pc.config().oem_code_page = 20866; // KOI8-R
    pc.apply();
    EXPECT_TRUE(oem_to_ansi(ansi, "\xF0\xD2\xC9"));
    EXPECT_EQ("\xCF\xF0\xE8", ansi);
}

TEST_F(CodePageText, FailedConversionLeavesOutAsItWas) {
    pc.config().ansi_code_page = 65001;
    pc.apply();
    std::string out = "kept";
    EXPECT_FALSE(ansi_to_cp866(out, "a\xC0\x80")); // no UTF-8
    EXPECT_EQ("kept", out);
    EXPECT_EQ("", display_name("a\xC0\x80"));
}

// A Western PC: ANSI 1252 with either of its OEM code pages shows list names and typed text.
TEST_F(CodePageText, WesternCodePagesConvert) {
    for (const unsigned oem : {437u, 850u}) {
        pc.config().ansi_code_page = 1252;
        pc.config().oem_code_page = oem;
        pc.apply();
        std::string shown;
        EXPECT_TRUE(cp866_to_ansi(shown, "Windows\\notepad.exe")) << oem;
        EXPECT_EQ("Windows\\notepad.exe", shown) << oem;
        EXPECT_TRUE(oem_to_ansi(shown, "caf\x82 \x9C")) << oem; // é and £ in both OEM pages
        EXPECT_EQ("caf\xE9 \xA3", shown) << oem;
        EXPECT_EQ("C:\\?.txt", display_name("C:\\\xE9.txt")) << oem; // no é in CP866
    }
}

TEST_F(CodePageText, DisplayNameGoesThroughCp866) {
    EXPECT_EQ("C:\\\xCF\xF0\xE8.txt", display_name("C:\\\xCF\xF0\xE8.txt"));
    EXPECT_EQ("C:\\?.txt", display_name("C:\\\x88.txt"));
}

TEST(CodePageTextBeforeVista, Cp866TextIsLeftAsItIs) {
    // The answer about the version is kept for the whole process: ask it in a fresh process.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            bool left_as_it_is = false;
            {
                win32::TemporaryPc pc;
                pc.config().os.major = 5;
                pc.apply();
                std::string shown;
                const bool ok = cp866_to_ansi(shown, "\x8F\xE0\xA8");
                left_as_it_is = ok && !is_vista_or_later() && shown == "\x8F\xE0\xA8";
            }
            std::exit(left_as_it_is ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
