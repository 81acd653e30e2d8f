/*
 * Builds what a fresh default PC holds. default_config takes Config's defaults and adds two drives
 * and an environment derived from the directory fields. write_default_content fills the folder of
 * a Machine built from such a Config, in a fixed order: drive folders, a small system tree on C:,
 * the card's saved state, then the registry. Each step throws on failure, and the registry step
 * writes hive content into the empty hive files that the system tree lays down.
 */
#include "default_pc.hpp"
#include "registry_default.hpp"

#include <card_model.h>
#include <card_sd.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace machine {
namespace {

// Parent folders are made first; an existing file is truncated, and a failed write shows up as a
// failed flush.
void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush())
        throw std::runtime_error("can't write " + path.string());
}

void write_drive_folders(const Machine& pc) {
    for (const Drive& d : pc.config().drives)
        fs::create_directories(pc.drive_dir(d.letter));
}

// A small Windows-like tree on C:. The hive files start empty; the registry fills them.
void write_system_tree(const Machine& pc) {
    const fs::path c = pc.drive_dir('C');
    write_file(c / "Windows" / "notepad.exe", std::string("MZ\x90\0\x03\0\0\0", 8));
    write_file(c / "Windows" / "System32" / "config" / "SYSTEM", "");
    write_file(c / "Windows" / "System32" / "config" / "SOFTWARE", "");
    write_file(c / "Users" / "Administrator" / "ntuser.dat", "");
    fs::create_directories(c / "Users" / "Administrator" / "AppData" / "Local" / "Temp");
    fs::create_directories(c / "Program Files" / "Tavrel");
}

// The card as it leaves the factory: device identification, users, logs; an SDHC card of
// 64 MiB in its microSD slot.
void write_card_state(const Machine& pc) {
    // The unique_ptr frees the card through card_destroy on every path, including a throw; a null
    // card_create result skips the insert and is reported below. 64 * 1024 * 1024 is 67108864
    // bytes.
    std::unique_ptr<card, decltype(&card_destroy)> fresh(card_create(), card_destroy);
    if (fresh)
        card_model::sd_insert(fresh.get(), card_model::SdProfile::sdhc, 64 * 1024 * 1024);
    if (!fresh || card_save_state(fresh.get(), pc.card_dir().c_str()) != 0)
        throw std::runtime_error("can't write the card's state in " + pc.card_dir());
}

// The hive files of the registry and the table that mounts them.
void write_registry(const Machine& pc) {
    const Config& c = pc.config();
    // Takes the first character as the drive letter and drops "X:", turning backslashes into
    // slashes: "C:\\Users\\Administrator" gives drive_dir('C') + "/Users/Administrator". The path
    // must start with a letter and a colon.
    auto on_drive = [&pc](const std::string& windows_path) {
        std::string host = pc.drive_dir(windows_path[0]);
        for (char ch : windows_path.substr(2))
            host += ch == '\\' ? '/' : ch;
        return host;
    };
    if (!registry_create_default(
            {pc.dir(), c.system_dir, c.profile_dir, REGISTRY_DEFAULT_USER_SID, on_drive}))
        throw std::runtime_error("can't write the registry of the default PC");
}

} // namespace

Config default_config() {
    Config c;
    // Fields in Drive's order: letter, type, file system, serial, raw access, label.
    c.drives = {
        {'C', DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468ull, true, "System"},
        {'D', DriveType::fixed, "FAT32", 0x0000000062A41F3Cull, true, "Data"},
    };
    // Derived from the default directories: HOMEDRIVE is "C:" and HOMEPATH
    // "\\Users\\Administrator"; TEMP and TMP name the same folder that write_system_tree makes.
    c.environment = {
        {"SystemDrive", "C:"},
        {"SystemRoot", c.windows_dir},
        {"windir", c.windows_dir},
        {"USERNAME", c.user_name},
        {"USERPROFILE", c.profile_dir},
        {"HOMEDRIVE", c.profile_dir.substr(0, 2)},
        {"HOMEPATH", c.profile_dir.substr(2)},
        {"ProgramFiles", "C:\\Program Files"},
        {"TEMP", c.profile_dir + "\\AppData\\Local\\Temp"},
        {"TMP", c.profile_dir + "\\AppData\\Local\\Temp"},
        {"PROCESSOR_ARCHITECTURE", "x86"},
        {"PROCESSOR_ARCHITEW6432", "AMD64"},
    };
    return c;
}

void write_default_content(const Machine& pc) {
    write_drive_folders(pc);
    write_system_tree(pc);
    write_card_state(pc);
    write_registry(pc);
}

} // namespace machine
