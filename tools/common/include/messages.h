#ifndef TOOLS_COMMON_MESSAGES_H
#define TOOLS_COMMON_MESSAGES_H

#include <autosprintf.h>
#include <libintl.h>

#include <string>

// A user-visible text as the tool's catalogue translates it.
inline std::string message(const char* text) {
    return gettext(text);
}

// A translated text with printf-style placeholders, formatted into a new string; a failed
// formatting gives "(error in autosprintf)" in its place.
template <typename... Args> std::string message_format(const char* text, Args... args) {
    return std::string(gnu::autosprintf(gettext(text), args...));
}

#endif
