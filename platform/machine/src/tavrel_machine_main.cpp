// tavrel-machine: makes and shows simulated PCs.
#include "machine.hpp"

#include <card_sd.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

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

std::string size_text(uint64_t bytes) {
    const uint64_t mib = 1024 * 1024;
    return bytes % mib == 0 ? std::to_string(bytes / mib) + " MiB"
                            : std::to_string(bytes / 1024) + " KiB";
}

void show_sd_card(const machine::Machine& pc) {
    const card_model::SdSlot slot = card_model::sd_folder_slot(pc.card_dir());
    if (!slot.inserted) {
        std::printf("SD card:          none (slot empty)\n");
        return;
    }
    std::printf("SD card:          %s, %s, write protection %s\n",
                card_model::sd_profile_name(slot.profile), size_text(slot.size).c_str(),
                slot.write_protect ? "on" : "off");
    std::printf("SD image:         %s\n", card_model::sd_folder_image_path(pc.card_dir()).c_str());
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
    show_sd_card(pc);
    for (const machine::Drive& d : c.drives)
        std::printf("Drive %c:         %-9s %-5s serial 0x%016" PRIX64 "%s  %s\n", d.letter,
                    drive_type_text(d.type), d.file_system.c_str(), d.serial,
                    d.raw_access ? "" : " (no raw access)", pc.drive_dir(d.letter).c_str());
    std::printf("Card state:       %s\n", pc.card_dir().c_str());
}

int usage() {
    std::cerr << "Usage: tavrel-machine init DIR | show | sd COMMAND\n"
                 "  init DIR                     create a fresh default PC in DIR\n"
                 "  show                         print the PC that TAVREL_MACHINE names (created "
                 "on first use)\n"
                 "  sd insert PROFILE [SIZE_MIB] put a fresh zeroed card into the microSD slot;\n"
                 "                               PROFILE is sd-v1, sdsc, sdhc, sdsc-4g or mmc\n"
                 "  sd remove                    take the card out of the slot\n"
                 "  sd protect on|off            move the card's write-protect switch\n";
    return 2;
}

// The size argument in MiB: digits only.
std::optional<uint64_t> parse_mib(const char* text) {
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || value > 1000000)
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (!*text)
        return std::nullopt;
    return value * 1024 * 1024;
}

int sd_command(int argc, char** argv) {
    const std::string dir = machine::Machine::current().card_dir();
    const std::string what = argc > 2 ? argv[2] : "";
    if (what == "insert" && (argc == 4 || argc == 5)) {
        const auto profile = card_model::sd_profile_from_name(argv[3]);
        if (!profile) {
            std::cerr << "tavrel-machine: unknown card profile " << argv[3]
                      << " (sd-v1, sdsc, sdhc, sdsc-4g or mmc)\n";
            return 2;
        }
        const auto size = argc == 5 ? parse_mib(argv[4]) : card_model::sd_default_size(*profile);
        if (!size) {
            std::cerr << "tavrel-machine: the size is a number of MiB, not " << argv[4] << "\n";
            return 2;
        }
        card_model::sd_folder_insert(dir, *profile, *size);
    } else if (what == "remove" && argc == 3) {
        card_model::sd_folder_remove(dir);
    } else if (what == "protect" && argc == 4 &&
               (std::strcmp(argv[3], "on") == 0 || std::strcmp(argv[3], "off") == 0)) {
        card_model::sd_folder_protect(dir, std::strcmp(argv[3], "on") == 0);
    } else {
        return usage();
    }
    show_sd_card(machine::Machine::current());
    return 0;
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
        if (argc >= 2 && std::strcmp(argv[1], "sd") == 0)
            return sd_command(argc, argv);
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
