/*
 * Prepares a program's start on the host. Command-line arguments are recoded from the host's UTF-8
 * into the PC's ANSI code page, and LANGUAGE is set from the host's locale when it is unset. Text
 * is recoded only when it holds a non-ASCII byte, the host locale names UTF-8, and the PC's code
 * page is not UTF-8. Otherwise it passes through unchanged.
 */
#include "host_start.h"

#include "recode.hpp"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

std::string first_set(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return std::string();
}

bool host_text_is_utf8() {
    const std::string locale = first_set({"LC_ALL", "LC_CTYPE", "LANG"});
    const size_t dot = locale.find('.');
    if (dot == std::string::npos)
        return false;
    // For "en_US.UTF-8@euro" this takes "UTF-8". Without '@', find returns npos and the length
    // reaches the end.
    const std::string code_set = locale.substr(dot + 1, locale.find('@') - dot - 1);
    return strcasecmp(code_set.c_str(), "UTF-8") == 0 || strcasecmp(code_set.c_str(), "utf8") == 0;
}

bool is_ascii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Between the host's text and the PC's: a text that is not ASCII, in code page `from` as the host
// and the PC have it, in code page `to`.
std::string between_host_and_pc(const std::string& text, UINT from, UINT to) {
    if (is_ascii(text) || !host_text_is_utf8() || GetACP() == CP_UTF8)
        return text;
    return win32::recode(text, from, to, MB_ERR_INVALID_CHARS);
}

} // namespace

std::string argument_from_host(const std::string& bytes) {
    return between_host_and_pc(bytes, CP_UTF8, CP_ACP);
}

std::string argument_for_child(const std::string& ansi) {
    return between_host_and_pc(ansi, CP_ACP, CP_UTF8);
}

std::string user_interface_language() {
    std::string language = first_set({"LANGUAGE"});
    // Keeps the first entry of a colon list, so "de:en" gives "de".
    language = language.substr(0, language.find(':'));
    if (language.empty())
        language = first_set({"LC_ALL", "LC_MESSAGES", "LANG"});
    // "de_DE.UTF-8@euro" gives "de_DE"; the C and POSIX locales give no language.
    language = language.substr(0, language.find_first_of(".@"));
    return language == "C" || language == "POSIX" ? std::string() : language;
}

void start_program(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string converted = argument_from_host(argv[i]);
        // Only changed arguments are replaced, and argv then points at the strdup copy.
        if (converted != argv[i])
            argv[i] = strdup(converted.c_str());
    }
    const char* language = std::getenv("LANGUAGE");
    const std::string chosen = user_interface_language();
    // A LANGUAGE that is already set and non-empty is left as it is.
    if ((!language || !*language) && !chosen.empty())
        setenv("LANGUAGE", chosen.c_str(), 1);
}
