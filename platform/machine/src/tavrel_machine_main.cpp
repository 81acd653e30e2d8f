// tavrel-machine: makes and shows simulated PCs.
#include "machine.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

const char* drive_type_text(machine::DriveType type) {
    switch (type) {
    case machine::DriveType::fixed:
        return "fixed";
    case machine::DriveType::removable:
        return "removable";
    case machine::DriveType::remote:
        return "remote";
    case machine::DriveType::cdrom:
        return "cdrom";
    case machine::DriveType::ramdisk:
        return "ramdisk";
    case machine::DriveType::unknown:
        break;
    }
    return "unknown";
}

void show(const machine::Machine& pc) {
    const machine::Config& c = pc.config();
    std::printf("PC folder:        %s\n", pc.dir().c_str());
    std::printf("Windows:          %" PRIu32 ".%" PRIu32 ".%" PRIu32 " %s%s\n", c.os.major,
                c.os.minor, c.os.build, c.os.service_pack.c_str(), c.wow64 ? " (WOW64)" : "");
    std::printf("Code pages:       ANSI %" PRIu32 ", OEM %" PRIu32 ", console output %" PRIu32 "\n",
                c.ansi_code_page, c.oem_code_page, c.console_output_code_page);
    std::printf("User:             %s%s\n", c.user_name.c_str(),
                c.administrator ? " (Administrators)" : "");
    std::printf("Privileges:      ");
    for (const std::string& p : c.privileges)
        std::printf(" %s", p.c_str());
    std::printf("\nSystem directory: %s\nProfile:          %s\nPrograms:         %s\n",
                c.system_dir.c_str(), c.profile_dir.c_str(), c.program_dir.c_str());
    std::printf("Card:             %s\n", c.card_installed ? "installed" : "none");
    std::printf("SD card:          %s\n", c.sd_card_present ? "present" : "absent");
    for (const machine::Drive& d : c.drives)
        std::printf("Drive %c:         %-9s %-5s serial 0x%016" PRIX64 "%s  %s\n", d.letter,
                    drive_type_text(d.type), d.file_system.c_str(), d.serial,
                    d.raw_access ? "" : " (no raw access)", pc.drive_dir(d.letter).c_str());
    std::printf("Card state:       %s\n", pc.card_dir().c_str());
}

int usage() {
    std::cerr << "Usage: tavrel-machine init DIR | show\n"
                 "  init DIR  create a fresh default PC in DIR\n"
                 "  show      print the PC that TAVREL_MACHINE names (created on first use)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "init") == 0) {
            std::error_code error;
            if (std::filesystem::exists(argv[2], error) &&
                !std::filesystem::is_empty(argv[2], error)) {
                std::cerr << "tavrel-machine: " << argv[2] << " is not empty; nothing changed\n";
                return 1;
            }
            show(machine::Machine::create_default(argv[2]));
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "show") == 0) {
            show(machine::Machine::current());
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "tavrel-machine: " << e.what() << "\n";
        return 1;
    }
}
