/*
 * Parses registry key names typed for the running system. split_system_key maps the root part to
 * an HKEY, and system_hive_of matches the whole name against PREFIXES to choose a hive file and
 * the subkey inside it. Both compare in upper case, but hand back the remaining text in the case
 * it was typed.
 */
#include "registry_key_name.h"

#include <algorithm>

namespace {

struct RootName {
    const char* name;
    HKEY root;
};

// Short and long spellings of each root both match. Entries must stay upper case, because they are
// compared with the upper-cased root.
const RootName ROOT_NAMES[] = {
    {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCU", HKEY_CURRENT_USER},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
};

struct Prefix {
    const char* prefix;
    SystemHive hive;
};

// Checked in this order.
const Prefix PREFIXES[] = {
    {"HKLM\\SOFTWARE\\", SystemHive::software},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\", SystemHive::software},
    {"HKLM\\SYSTEM\\", SystemHive::system},
    {"HKEY_LOCAL_MACHINE\\SYSTEM\\", SystemHive::system},
    {"HKCU\\", SystemHive::user},
    {"HKEY_CURRENT_USER\\", SystemHive::user},
};

} // namespace

std::string upper_case(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        // Only ASCII a to z change; bytes above 127, such as CP866 letters, pass through
        // unchanged.
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return upper;
}

std::string without_trailing_backslashes(const std::string& key_name) {
    size_t end = key_name.find_last_not_of('\\');
    // An empty name, or one made only of backslashes, yields an empty string; "Run\\\\" yields
    // "Run".
    return end == std::string::npos ? std::string() : key_name.substr(0, end + 1);
}

std::string with_one_trailing_backslash(const std::string& key_name) {
    return without_trailing_backslashes(key_name) + '\\';
}

HKEY split_system_key(const std::string& key_name, std::string& rest) {
    size_t separator = key_name.find('\\');
    const std::string root = upper_case(key_name.substr(0, separator));
    // With no backslash the whole name is the root and rest is empty: "hkcu" gives
    // HKEY_CURRENT_USER and "".
    rest = separator == std::string::npos ? std::string() : key_name.substr(separator + 1);
    for (const RootName& name : ROOT_NAMES)
        if (root == name.name)
            return name.root;
    return nullptr;
}

SystemHive system_hive_of(const std::string& key_name, std::string& subkey) {
    const std::string upper = upper_case(key_name);
    for (const Prefix& prefix : PREFIXES) {
        const std::string text = prefix.prefix;
        // Every prefix ends in a backslash, so one must follow the hive part.
        // "hklm\\software\\Run\\" matches and gives subkey "Run"; a bare "HKLM\\SOFTWARE" matches
        // nothing.
        if (upper.compare(0, text.size(), text) == 0) {
            subkey = without_trailing_backslashes(key_name.substr(text.size()));
            return prefix.hive;
        }
    }
    return SystemHive::none;
}
