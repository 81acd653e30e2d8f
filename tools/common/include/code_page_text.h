#ifndef TOOLS_COMMON_CODE_PAGE_TEXT_H
#define TOOLS_COMMON_CODE_PAGE_TEXT_H

#include <string>

// True from Windows Vista on; asked once per process.
bool is_vista_or_later();

// Each conversion returns false and leaves out unchanged when it fails; out and in may be the
// same string. A character the target lacks becomes its default character.

// CP866 text as the tools show it: converted to the ANSI code page from Vista on, unchanged
// before (the console shows CP866 there).
bool cp866_to_ansi(std::string& out, const std::string& in);
bool ansi_to_cp866(std::string& out, const std::string& in);
// For a name the card must find again: fails when a character has no CP866 form.
bool ansi_to_cp866_exact(std::string& out, const std::string& in);
bool oem_to_ansi(std::string& out, const std::string& in);

// How messages show a file name the user typed (ANSI): through CP866 and back, empty when the
// first step fails.
std::string display_name(const std::string& ansi_name);

#endif
