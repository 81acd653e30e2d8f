/*
 * Tests the CP866 text helpers. wrap converts UTF-8 to CP866 into a zero-filled buffer of the
 * given size, lets hyphenate_wrap insert breaks in place, and converts the result back. insert
 * grows the string to at least room bytes before insert_text puts text in front of it. The cases
 * show where breaks fall, with or without a hyphen, and how insertions are cut at the buffer end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hyphenation.h"
#include "record_builder.h"

namespace {

struct WrapCase {
    std::size_t width;
    std::string text; // UTF-8
    std::string expected;
};

std::string wrap(const std::string& text, std::size_t width, std::size_t size = 256) {
    std::string buffer(size, '\0');
    const std::string bytes = cp866(text);
    buffer.replace(0, bytes.size(), bytes);
    hyphenate_wrap(buffer.data(), size, width);
    return utf8(buffer.c_str());
}

std::string insert(std::string string, const char* text, std::size_t room) {
    string.resize(std::max(string.size() + 1, room), '\0');
    insert_text(string.data(), text, room);
    return string.c_str();
}

} // namespace

TEST(HyphenateWrap, BreaksAtTheRightmostSyllableBeforeTheLimit) {
    // Text exactly as long as the width is still broken ("abcdefghij" at 10), and a break after a
    // blank adds only a newline. The digits in "12345678" are split at the width without a hyphen,
    // while 14 characters at width 74 and 300 at width 65535 stay whole.
    const std::vector<WrapCase> cases = {
        {10, "abcdefghij", "abcdef-\nghij"},
        {10, "Информация", "Информа-\nция"},
        {8, "подъезд подъезда", "подъезд \nподъез-\nда"},
        {10, "ABCDEFGHIJKLMNO", "ABCDEFGHIJ\nKLMNO"},
        {5, "ab 12345678", "ab 12\n345678"},
        {5, "ab...", "ab...\n"},
        {10, "один два три", "один два \nтри"},
        {6, "АПМДЗ АПМДЗ", "АПМДЗ \nАПМДЗ"},
        {74, "короткий текст", "короткий текст"},
        {65535, std::string(300, 'a'), std::string(300, 'a')},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(wrap(c.text, c.width), c.expected) << c.text << " width " << c.width;
}

TEST(HyphenateWrap, StopsInsertingAtTheBufferEnd) {
    // The 11-byte buffer holds 10 characters and the terminator: inserting "-\n" pushes "ij" past
    // the end, so they are dropped.
    EXPECT_EQ(wrap("abcdefghij", 10, 11), "abcdef-\ngh");
    EXPECT_EQ(wrap("ab 12345678", 5, 12), "ab 12\n34567");
}

TEST(LowerLetters, MapBothAlphabets) {
    EXPECT_EQ(utf8(std::string(1, to_lower_letter(cp866("Ё")[0]))), "ё");
    EXPECT_EQ(utf8(std::string(1, to_lower_letter(cp866("Я")[0]))), "я");
    EXPECT_EQ(to_lower_letter('Q'), 'q');
    EXPECT_EQ(to_lower_letter('7'), '7');
    // The terminator is not counted as a member of the set.
    EXPECT_FALSE(char_in_set('\0', "abc"));
    EXPECT_TRUE(char_in_set('b', "abc"));
}

TEST(InsertText, MovesTheStringRightWithinTheRoom) {
    // The result is kept to room - 1 characters plus the terminator: "abcdef" with room 5 becomes
    // "-\nab", "abcdef" inserted into room 4 gives "abc", and room 0 or a null argument changes
    // nothing.
    EXPECT_EQ(insert("abcdef", "-\n", 5), "-\nab");
    EXPECT_EQ(insert("abc", "-\n", 10), "-\nabc");
    EXPECT_EQ(insert("abc", "-\n", 6), "-\nabc");
    EXPECT_EQ(insert("xy", "abcdef", 4), "abc");
    EXPECT_EQ(insert("xy", "ab", 3), "ab");
    EXPECT_EQ(insert("xy", "ab", 0), "xy");
    std::string string = "xy";
    insert_text(string.data(), nullptr, 3);
    insert_text(nullptr, "ab", 3);
    EXPECT_EQ(string, "xy");
}
