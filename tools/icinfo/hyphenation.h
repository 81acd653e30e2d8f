// Line breaks for the text reports: lines of at most width columns, long Russian or Latin words
// split between syllables with a hyphen. Works on CP866 text in a caller's buffer and never
// writes past its size.
#ifndef ICINFO_HYPHENATION_H
#define ICINFO_HYPHENATION_H

#include <cstddef>

// Upper-case Russian and Latin letters to lower case; any other character unchanged.
char to_lower_letter(char c);

// Whether c is one of the characters of set; the NUL never is.
bool char_in_set(char c, const char* set);

// Inserts text at position, moving the string there to the right; room is the number of bytes
// from position to the end of the buffer. What does not fit in room - 1 characters is dropped and
// the NUL stays inside the room.
void insert_text(char* position, const char* text, std::size_t room);

// Breaks the NUL-terminated text in buffer into lines of width columns with "\n" and "-\n";
// size bounds the insertions.
void hyphenate_wrap(char* buffer, std::size_t size, std::size_t width);

#endif
