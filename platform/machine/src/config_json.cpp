#include "config_json.hpp"

#include <nlohmann/json.hpp>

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

std::string drive_type_name(DriveType type) {
    for (const auto& [name, value] : drive_type_names())
        if (value == type)
            return name;
    return "unknown";
}

DriveType drive_type_from(const std::string& name) {
    auto found = drive_type_names().find(name);
    if (found == drive_type_names().end())
        throw std::runtime_error("unknown drive type \"" + name + "\"");
    return found->second;
}

std::string serial_text(uint64_t serial) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, serial);
    return text;
}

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

template <typename T> void read_if(const json& j, const char* key, T& into) {
    if (j.contains(key))
        into = j.at(key).get<T>();
}

void read_config(const json& j, Config& c) {
    const json none = json::object();
    const json& os = j.value("os", none);
    read_if(os, "major", c.os.major);
    read_if(os, "minor", c.os.minor);
    read_if(os, "build", c.os.build);
    read_if(os, "service_pack", c.os.service_pack);
    const json& cp = j.value("code_pages", none);
    read_if(cp, "ansi", c.ansi_code_page);
    read_if(cp, "oem", c.oem_code_page);
    read_if(cp, "console_output", c.console_output_code_page);
    const json& account = j.value("account", none);
    read_if(account, "user_name", c.user_name);
    read_if(account, "administrator", c.administrator);
    read_if(account, "privileges", c.privileges);
    read_if(j, "wow64", c.wow64);
    const json& dirs = j.value("directories", none);
    read_if(dirs, "windows", c.windows_dir);
    read_if(dirs, "system", c.system_dir);
    read_if(dirs, "profile", c.profile_dir);
    read_if(dirs, "program", c.program_dir);
    read_if(dirs, "current", c.current_dir);
    read_if(j, "environment", c.environment);
    read_if(j, "card_installed", c.card_installed);
    if (j.contains("drives"))
        for (const json& d : j.at("drives"))
            c.drives.push_back(drive_from(d));
    read_if(j, "offline_files", c.offline_files);
    const json& faults = j.value("faults", none);
    read_if(faults, "failing_calls", c.failing_calls);
    read_if(faults, "missing_procs", c.missing_procs);
}

} // namespace

Config config_from_json(const std::string& text) {
    Config config;
    try {
        read_config(json::parse(text), config);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("bad PC configuration: ") + e.what());
    } catch (const std::logic_error& e) {
        throw std::runtime_error(std::string("bad PC configuration: ") + e.what());
    }
    return config;
}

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
        {"drives", drives},
        {"offline_files", c.offline_files},
        {"faults", {{"failing_calls", c.failing_calls}, {"missing_procs", c.missing_procs}}},
    };
    return j.dump(2) + "\n";
}

} // namespace machine
