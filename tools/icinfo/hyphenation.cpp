/*
 * Wraps CP866 text in place: hyphenate_wrap walks the words of a line and, at the first word
 * ending at or past the line's limit, inserts "-\n" at the point hyphenation_point finds, else
 * "\n" before the word, else "\n" at the limit, then starts the next line just after that break.
 * WrapText bounds every read and insertion by the buffer size, and the letter sets are converted
 * while compiling.
 */
#include "hyphenation.h"

#include <cstring>

#include "cp866_text.h"

namespace {

// Both sets list their letters in the same order, so the index of an upper-case letter gives its
// lower case.
constexpr auto kUpperCase =
    cp866_text("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr auto kLowerCase =
    cp866_text("абвгдеёжзийклмнопрстуфхцчшщъыьэюяabcdefghijklmnopqrstuvwxyz");
constexpr auto kVowels = cp866_text("аеёиоуыэюяaeiouy");
// ъ and ь are in neither set; letter() adds them as signs, so they stay inside words.
constexpr auto kConsonants = cp866_text("бвгджзйклмнпрстфхцчшщbcdfghjklmnpqrstvwxz");
constexpr auto kHardSign = cp866_text("ъ");
constexpr auto kSoftSign = cp866_text("ь");

constexpr std::size_t kNoPoint = 0; // a hyphenation point is never at a line's first column

// The text as the wrap reads it: nothing lies beyond the buffer's size.
class WrapText {
public:
    WrapText(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

    // Reading at or past size gives NUL, so every scan stops at the buffer's end even without a
    // terminator.
    char at(std::size_t i) const { return i < size_ ? buffer_[i] : '\0'; }
    bool in(std::size_t i, const char* set) const {
        return char_in_set(to_lower_letter(at(i)), set);
    }
    bool letter(std::size_t i) const {
        return in(i, kVowels.c_str()) || in(i, kConsonants.c_str()) || in(i, kHardSign.c_str()) ||
               in(i, kSoftSign.c_str());
    }
    bool vowel(std::size_t i) const { return in(i, kVowels.c_str()); }
    bool consonant(std::size_t i) const { return in(i, kConsonants.c_str()); }
    bool sign(std::size_t i) const { return in(i, kHardSign.c_str()) || in(i, kSoftSign.c_str()); }
    bool capital(std::size_t i) const { return to_lower_letter(at(i)) != at(i); }

    void insert(std::size_t q, const char* text) {
        if (q < size_)
            insert_text(buffer_ + q, text, size_ - q);
    }

private:
    char* buffer_;
    std::size_t size_;
};

bool vowel_between(const WrapText& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (text.vowel(i))
            return true;
    }
    return false;
}

// The rightmost point of the word [s, e) at which a hyphen still fits before the limit.
std::size_t hyphenation_point(const WrapText& text, std::size_t s, std::size_t e,
                              std::size_t limit) {
    std::size_t point = kNoPoint;
    // Example, молоко at s = 0: the vowels at 1 and 3 each have one consonant after them, so j = 1
    // and then 3, giving points 2 and 4; with limit 6 the last wins (моло-), with limit 4 only
    // point 2 fits because j + 2 < 4 needs j = 1.
    for (std::size_t k = s; k + 2 < e;) {
        if (!text.vowel(k) || !vowel_between(text, k + 1, e)) {
            ++k;
            continue;
        }
        std::size_t j = k;
        // Two consonants after the vowel split between them, a consonant and a sign split after
        // the sign; сестра: k = 1, с and т follow, j = 2, point 3, сес-тра.
        if (text.consonant(k + 1) && text.consonant(k + 2))
            j = k + 1;
        else if (text.consonant(k + 1) && text.sign(k + 2))
            j = k + 2;
        // j == s would leave a single letter before the hyphen; j + 2 < limit keeps the hyphen's
        // column inside the line.
        if (j != s && j + 2 < limit)
            point = j + 1;
        k = j + 1;
    }
    return point;
}

} // namespace

char to_lower_letter(char c) {
    const char* upper = kUpperCase.c_str();
    for (std::size_t i = 0; upper[i] != '\0'; ++i) {
        if (upper[i] == c)
            return kLowerCase.c_str()[i];
    }
    return c;
}

bool char_in_set(char c, const char* set) {
    // Excludes NUL because strchr would find the terminator of set.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

void insert_text(char* position, const char* text, std::size_t room) {
    if (!position || !text || room == 0)
        return;
    // At most room - 1 characters stay, so the NUL always fits inside the room.
    const std::size_t keep = room - 1;
    const std::size_t text_length = std::strlen(text);
    if (text_length >= keep) {
        std::memcpy(position, text, keep);
        position[keep] = '\0';
        return;
    }
    // strnlen stops at keep, so a string with no NUL inside the room is not read past it.
    const std::size_t string_length = strnlen(position, keep);
    // Example: room 10 gives keep 9; inserting "-\n" (2) before "abcdefgh" (8) needs 10, so moved
    // is 7, the h is dropped and the NUL lands at index 9.
    const std::size_t moved =
        string_length + text_length <= keep ? string_length : keep - text_length;
    // memmove because source and target overlap; the text is copied only after the string has
    // moved out of its way.
    std::memmove(position + text_length, position, moved);
    position[text_length + moved] = '\0';
    std::memcpy(position, text, text_length);
}

void hyphenate_wrap(char* buffer, std::size_t size, std::size_t width) {
    if (!buffer)
        return;
    WrapText text(buffer, size);
    std::size_t line = 0;
    while (line < size) {
        const std::size_t limit = line + width;
        std::size_t p = line;
        for (;;) {
            while (text.at(p) != '\0' && !text.letter(p))
                ++p;
            // At the end of the text a break is inserted at limit only when the text runs past it.
            if (text.at(p) == '\0') {
                if (p >= limit)
                    text.insert(limit, "\n");
                return;
            }
            const std::size_t s = p;
            std::size_t e = s + 1;
            while (text.letter(e))
                ++e;
            if (e < limit) {
                p = e;
                continue;
            }
            // Words of one or two letters, and words that start and end with a capital, are never
            // split.
            const bool whole = e - s <= 2 || (text.capital(s) && text.capital(e - 1));
            const std::size_t point = whole ? kNoPoint : hyphenation_point(text, s, e, limit);
            // Prefers the hyphen, then a break before the word when it is not the line's first,
            // else a hard break at limit.
            if (s < limit && point != kNoPoint) {
                text.insert(point, "-\n");
                line = point + 2;
            } else if (s != line && s < limit) {
                text.insert(s, "\n");
                line = s + 1;
            } else {
                text.insert(limit, "\n");
                line = limit + 1;
            }
            break;
        }
    }
}
