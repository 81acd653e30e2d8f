#include "default_pc.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace machine {
namespace {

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

void write_card_folder(const Machine& pc) {
    fs::create_directories(pc.card_dir());
}

} // namespace

Config default_config() {
    Config c;
    c.drives = {
        {'C', DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468ull, true, "System"},
        {'D', DriveType::fixed, "FAT32", 0x0000000062A41F3Cull, true, "Data"},
    };
    c.environment = {
        {"SystemDrive", "C:"},
        {"SystemRoot", c.windows_dir},
        {"windir", c.windows_dir},
        {"USERNAME", c.user_name},
        {"USERPROFILE", c.profile_dir},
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
    write_card_folder(pc);
}

} // namespace machine
