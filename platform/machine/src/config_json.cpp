/*
 * Turns a Config into the JSON text of config.json and back with nlohmann::json. config_from_json
 * parses with a depth limit, then read_config fills a default-constructed Config section by
 * section, so every key left out keeps its default. Drive letters, drive types, serials, code
 * pages and volume GUIDs are checked while they are read, and any error, whether from the JSON
 * library or from a check, comes out as one std::runtime_error. config_to_json writes every field,
 * serials as hexadecimal text that serial_from accepts again, so a saved file spells out its
 * defaults too.
 */
#include "config_json.hpp"

#include <code_pages.hpp>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>

namespace machine {
namespace {

using nlohmann::json;

// A function's own table: a program's start-up may read the PC before other globals exist.
const std::map<std::string, DriveType>& drive_type_names() {
    static const std::map<std::string, DriveType> names = {
        {"unknown", DriveType::unknown},     {"fixed", DriveType::fixed},
        {"removable", DriveType::removable}, {"remote", DriveType::remote},
        {"cdrom", DriveType::cdrom},         {"ramdisk", DriveType::ramdisk}};
    return names;
}

// Reverse lookup by a linear scan of the table; each DriveType has one name, and a value outside
// the enum falls back to "unknown".
std::string drive_type_name(DriveType type) {
    for (const auto& [name, value] : drive_type_names())
        if (value == type)
            return name;
    return "unknown";
}

// Names match case-sensitively, so "Fixed" or "CDROM" throws.
DriveType drive_type_from(const std::string& name) {
    auto found = drive_type_names().find(name);
    if (found == drive_type_names().end())
        throw std::runtime_error("unknown drive type \"" + name + "\"");
    return found->second;
}

// Always 16 hex digits after "0x", e.g. 0x62A41F3C gives "0x0000000062A41F3C", 18 characters plus
// the terminator, within the 24-byte buffer.
std::string serial_text(uint64_t serial) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, serial);
    return text;
}

// A JSON unsigned number is taken as is; anything else must be a string, or get throws a JSON type
// error. stoull with base 0 accepts "0x" hex, a leading "0" as octal, or decimal, and throws on no
// digits or overflow. Text left over is refused: "12ab" uses 2 of 4 characters and throws.
uint64_t serial_from(const json& value) {
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    const std::string text = value.get<std::string>();
    size_t used = 0;
    uint64_t serial = std::stoull(text, &used, 0);
    if (used != text.size())
        throw std::runtime_error("bad serial number \"" + text + "\"");
    return serial;
}

// "{8-4-4-4-12 hexadecimal digits}", the form of a volume GUID.
bool is_guid(const std::string& text) {
    // sizeof form - 1 is 38, the length without the terminator; each '#' takes a hex digit of
    // either case, and every brace and hyphen must match exactly.
    static const char form[] = "{########-####-####-####-############}";
    if (text.size() != sizeof form - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (form[i] == '#' ? !std::isxdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != form[i])
            return false;
    return true;
}

void check_volume_guids(const std::map<std::string, std::string>& guids) {
    // Keys must be one capital letter: "c" or "CD" throws.
    for (const auto& [letter, guid] : guids)
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z' || !is_guid(guid))
            throw std::runtime_error("bad volume GUID \"" + guid + "\" of drive \"" + letter +
                                     "\"");
}

// "letter" is required (at throws when it is missing), "type" defaults to "fixed", a missing
// serial gives 0, and the other fields keep Drive's defaults.
Drive drive_from(const json& j) {
    Drive drive;
    const std::string letter = j.at("letter").get<std::string>();
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z')
        throw std::runtime_error("bad drive letter \"" + letter + "\"");
    drive.letter = letter[0];
    drive.type = drive_type_from(j.value("type", std::string("fixed")));
    drive.file_system = j.value("file_system", drive.file_system);
    drive.serial = j.contains("serial") ? serial_from(j.at("serial")) : 0;
    drive.raw_access = j.value("raw_access", drive.raw_access);
    drive.label = j.value("label", drive.label);
    return drive;
}

json drive_to(const Drive& drive) {
    return {{"letter", std::string(1, drive.letter)}, {"type", drive_type_name(drive.type)},
            {"file_system", drive.file_system},       {"serial", serial_text(drive.serial)},
            {"raw_access", drive.raw_access},         {"label", drive.label}};
}

// An absent key leaves into unchanged; a present key of the wrong type throws a JSON type error.
template <typename T> void read_if(const json& j, const char* key, T& into) {
    if (j.contains(key))
        into = j.at(key).get<T>();
}

// A configuration is a few levels deep; deeper nesting is refused while it is parsed, so that no
// step of reading it (each recursive) can run out of stack.
constexpr int MAX_DEPTH = 32;

json parse_bounded(const std::string& text) {
    // The callback sees the depth of every parse event; throwing stops the parse at once, and
    // returning true keeps every element.
    return json::parse(text, [](int depth, json::parse_event_t, json&) {
        if (depth > MAX_DEPTH)
            throw std::runtime_error("nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
        return true;
    });
}

// The section under key, or an empty one; never a copy, however large the section is.
const json& section(const json& j, const char* key) {
    // A static empty object, so the returned reference stays valid after the call; a temporary
    // would dangle.
    static const json none = json::object();
    return j.contains(key) ? j.at(key) : none;
}

// The PC's Windows converts every code page its configuration names.
void check_code_page(uint32_t code_page) {
    // UTF-8 has no single-byte table, so it is allowed by its number alone; every other code page
    // needs a table in code_pages.
    constexpr uint32_t utf8 = 65001;
    if (code_page != utf8 && !code_pages::single_byte_table(code_page))
        throw std::runtime_error("code page " + std::to_string(code_page) +
                                 " is not one this PC converts (866, 1251, 20866, 1252, 437, "
                                 "850, 65001)");
}

void read_config(const json& j, Config& c) {
    if (!j.is_object())
        throw std::runtime_error("not a JSON object");
    const json& os = section(j, "os");
    read_if(os, "major", c.os.major);
    read_if(os, "minor", c.os.minor);
    read_if(os, "build", c.os.build);
    read_if(os, "service_pack", c.os.service_pack);
    const json& cp = section(j, "code_pages");
    read_if(cp, "ansi", c.ansi_code_page);
    read_if(cp, "oem", c.oem_code_page);
    read_if(cp, "console_output", c.console_output_code_page);
    // Checked only after all three are read, so one bad page fails the whole load.
    for (uint32_t code_page : {c.ansi_code_page, c.oem_code_page, c.console_output_code_page})
        check_code_page(code_page);
    const json& account = section(j, "account");
    read_if(account, "user_name", c.user_name);
    read_if(account, "administrator", c.administrator);
    read_if(account, "privileges", c.privileges);
    read_if(j, "wow64", c.wow64);
    const json& dirs = section(j, "directories");
    read_if(dirs, "windows", c.windows_dir);
    read_if(dirs, "system", c.system_dir);
    read_if(dirs, "profile", c.profile_dir);
    read_if(dirs, "program", c.program_dir);
    read_if(dirs, "current", c.current_dir);
    read_if(j, "environment", c.environment);
    read_if(j, "card_installed", c.card_installed);
    // Appended in array order to the drives list, which a default-constructed Config leaves empty.
    if (j.contains("drives"))
        for (const json& d : j.at("drives"))
            c.drives.push_back(drive_from(d));
    read_if(j, "volume_guids", c.volume_guids);
    check_volume_guids(c.volume_guids);
    read_if(j, "offline_files", c.offline_files);
    const json& faults = section(j, "faults");
    read_if(faults, "failing_calls", c.failing_calls);
    read_if(faults, "missing_procs", c.missing_procs);
}

} // namespace

// Parse errors, type errors, missing keys and the checks' runtime_errors all come out as one
// std::runtime_error prefixed "bad PC configuration: ".
Config config_from_json(const std::string& text) {
    Config config;
    try {
        read_config(parse_bounded(text), config);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("bad PC configuration: ") + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("bad PC configuration: ") + e.what());
    }
    return config;
}

// A default nlohmann::json object keeps its keys sorted, so the file's key order is alphabetical,
// not the order listed here.
std::string config_to_json(const Config& c) {
    json drives = json::array();
    for (const Drive& d : c.drives)
        drives.push_back(drive_to(d));
    json j = {
        {"os",
         {{"major", c.os.major},
          {"minor", c.os.minor},
          {"build", c.os.build},
          {"service_pack", c.os.service_pack}}},
        {"code_pages",
         {{"ansi", c.ansi_code_page},
          {"oem", c.oem_code_page},
          {"console_output", c.console_output_code_page}}},
        {"account",
         {{"user_name", c.user_name},
          {"administrator", c.administrator},
          {"privileges", c.privileges}}},
        {"wow64", c.wow64},
        {"directories",
         {{"windows", c.windows_dir},
          {"system", c.system_dir},
          {"profile", c.profile_dir},
          {"program", c.program_dir},
          {"current", c.current_dir}}},
        {"environment", c.environment},
        {"card_installed", c.card_installed},
        {"volume_guids", c.volume_guids},
        {"drives", drives},
        {"offline_files", c.offline_files},
        {"faults", {{"failing_calls", c.failing_calls}, {"missing_procs", c.missing_procs}}},
    };
    // Indented by two spaces, with a final newline.
    return j.dump(2) + "\n";
}

} // namespace machine
