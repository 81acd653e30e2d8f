/*
 * Sets up gettext message lookup for a tool. setup_message_catalogue picks a locale directory
 * through find_locale_dir (a fixed shared path, then the program's own folder, then a relative
 * fallback), binds the text domain there, and forces the output code set only on older consoles.
 */
#include "message_catalogue.h"

#include <host_path.h>
#include <windows.h>

#include <clocale>
#include <libintl.h>

namespace {

// Used whenever no other candidate exists; being relative, it resolves against the current working
// directory.
const char fallback_dir[] = ".\\locale";

bool is_directory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Before Vista the console shows the catalogue's texts in its own code page.
const char* console_code_set() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info) || info.dwMajorVersion > 5)
        return nullptr;
    switch (GetConsoleOutputCP()) {
    case 866:
        return "CP866";
    case 1251:
        return "CP1251";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace

std::string find_locale_dir(const char* argv0) {
    const std::string shared_dir = "/velmarion/share/locale";
    if (is_directory(shared_dir))
        return shared_dir;
    if (!argv0 || !*argv0)
        return fallback_dir;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(argv0, MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more means the buffer was too small, so the partial path is not
    // used.
    if (length == 0 || length >= MAX_PATH)
        return fallback_dir;
    // Example: argv0 bin\tool.exe run from D:\work expands to D:\work\bin\tool.exe, is cut at the
    // last separator to D:\work\bin, and D:\work\bin\locale is used if it exists.
    std::string folder = full;
    const size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    const std::string locale_dir = folder + "\\locale";
    if (!folder.empty() && is_directory(folder) && is_directory(locale_dir))
        return locale_dir;
    return fallback_dir;
}

void setup_message_catalogue(const char* text_domain, const char* argv0) {
    std::setlocale(LC_ALL, "");
    bindtextdomain(text_domain, host_path(find_locale_dir(argv0)).c_str());
    if (const char* code_set = console_code_set())
        bind_textdomain_codeset(text_domain, code_set);
    textdomain(text_domain);
}
