// tavrel-machine: makes and shows simulated PCs.
#include "machine.hpp"
#include "pc_program.hpp"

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

// Returns unknown for DriveType::unknown and for any value outside the listed cases.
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

// Exact MiB multiples are shown in MiB, and anything else in whole KiB rounded down: 2097152 bytes
// gives 2 MiB, and 1572864 gives 1536 KiB.
std::string size_text(uint64_t bytes) {
    const uint64_t mib = 1024 * 1024;
    return bytes % mib == 0 ? std::to_string(bytes / mib) + " MiB"
                            : std::to_string(bytes / 1024) + " KiB";
}

// One line of `show`: the label, then the value in the column every line shares.
void line(const char* label, const std::string& value) {
    // A label longer than 18 characters pushes the value right; it is never cut.
    std::printf("%-18s%s\n", label, value.c_str());
}

// A std::runtime_error while reading the card folder becomes a fault line and doesn't end the
// command; other exceptions still reach main.
void show_sd_card(const machine::Machine& pc) {
    card_model::SdSlot slot;
    try {
        slot = card_model::sd_folder_slot(pc.card_dir());
    } catch (const std::runtime_error& e) {
        line("SD card:", std::string("microSD fault: ") + e.what());
        return;
    }
    if (!slot.inserted) {
        line("SD card:", "none (slot empty)");
        return;
    }
    line("SD card:", std::string(card_model::sd_profile_name(slot.profile)) + ", " +
                         size_text(slot.size) + ", write protection " +
                         (slot.write_protect ? "on" : "off"));
    line("SD image:", card_model::sd_folder_image_path(pc.card_dir()));
}

// snprintf cuts the text off at the 128-byte buffer if needed. The serial is padded to 16 hex
// digits, and the drive's host folder is appended after the buffer.
std::string drive_text(const machine::Machine& pc, const machine::Drive& d) {
    char text[128];
    std::snprintf(text, sizeof text, "%-9s %-5s serial 0x%016" PRIX64 "%s  ",
                  drive_type_text(d.type), d.file_system.c_str(), d.serial,
                  d.raw_access ? "" : " (no raw access)");
    return text + pc.drive_dir(d.letter);
}

// Prints one line per setting; the SD lines come only when the card is installed.
void show(const machine::Machine& pc) {
    const machine::Config& c = pc.config();
    line("PC folder:", pc.dir());
    line("Windows:", std::to_string(c.os.major) + "." + std::to_string(c.os.minor) + "." +
                         std::to_string(c.os.build) + " " + c.os.service_pack +
                         (c.wow64 ? " (WOW64)" : ""));
    line("Code pages:", "ANSI " + std::to_string(c.ansi_code_page) + ", OEM " +
                            std::to_string(c.oem_code_page) + ", console output " +
                            std::to_string(c.console_output_code_page));
    line("User:", c.user_name + (c.administrator ? " (Administrators)" : ""));
    std::string privileges;
    for (const std::string& p : c.privileges)
        privileges += (privileges.empty() ? "" : " ") + p;
    line("Privileges:", privileges);
    line("System directory:", c.system_dir);
    line("Profile:", c.profile_dir);
    line("Programs:", c.program_dir);
    for (const machine::Drive& d : c.drives)
        line(("Drive " + std::string(1, d.letter) + ":").c_str(), drive_text(pc, d));
    // The microSD slot is the card's: a PC without the card has none.
    line("Card:", c.card_installed ? "installed" : "none");
    if (!c.card_installed)
        return;
    show_sd_card(pc);
    line("Card state:", pc.card_dir());
}

void usage(std::ostream& out) {
    machine::print_usage(
        out, "tavrel-machine",
        {{"init DIR", "create a fresh default PC in DIR"},
         {"show", "print the PC (created on first use)"},
         {"sd insert PROFILE [SIZE_MIB]", "put a fresh zeroed card into the microSD slot;\n"
                                          "PROFILE is sd-v1, sdsc, sdhc, sdsc-4g or mmc"},
         {"sd remove", "take the card out of the slot"},
         {"sd protect on|off", "move the card's write-protect switch"}},
        "The PC is the folder that TAVREL_MACHINE names; a missing one is made with the\n"
        "default content first.\n");
}

// The size argument in MiB: digits only.
std::optional<uint64_t> parse_mib(const char* text) {
    // Any non-digit fails. A value above one million is rejected before the next digit, so the
    // result stays below about ten million MiB and the multiplication can't overflow: 64 gives
    // 67108864 bytes.
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || value > 1000000)
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    // An empty string leaves value at 0 and would otherwise become a zero-size card.
    if (!*text)
        return std::nullopt;
    return value * 1024 * 1024;
}

// argv[2] picks the subcommand. A wrong word or argument count prints usage and returns
// exit_usage. After a change, the new slot state is shown.
int sd_command(int argc, char** argv) {
    const std::string dir = machine::Machine::current().card_dir();
    const std::string what = argc > 2 ? argv[2] : "";
    if (what == "insert" && (argc == 4 || argc == 5)) {
        const auto profile = card_model::sd_profile_from_name(argv[3]);
        if (!profile) {
            std::cerr << "tavrel-machine: unknown card profile " << argv[3]
                      << " (sd-v1, sdsc, sdhc, sdsc-4g or mmc)\n";
            return machine::exit_usage;
        }
        // Without a size argument, the profile's default size is used.
        const auto size = argc == 5 ? parse_mib(argv[4]) : card_model::sd_default_size(*profile);
        if (!size) {
            std::cerr << "tavrel-machine: the size is a number of MiB, not " << argv[4] << "\n";
            return machine::exit_usage;
        }
        card_model::sd_folder_insert(dir, *profile, *size);
    } else if (what == "remove" && argc == 3) {
        card_model::sd_folder_remove(dir);
    } else if (what == "protect" && argc == 4 &&
               (std::strcmp(argv[3], "on") == 0 || std::strcmp(argv[3], "off") == 0)) {
        card_model::sd_folder_protect(dir, std::strcmp(argv[3], "on") == 0);
    } else {
        usage(std::cerr);
        return machine::exit_usage;
    }
    show_sd_card(machine::Machine::current());
    return 0;
}

} // namespace

// Runs before anything can print or open a file.
int main(int argc, char** argv) {
    machine::open_standard_descriptors();
    if (machine::asks_for_help(argc, argv)) {
        usage(std::cout);
        return 0;
    }
    try {
        // init accepts a folder that is missing or empty, and anything already in it stops the
        // command with nothing changed. The error_code overloads keep exists and is_empty from
        // throwing.
        if (argc == 3 && std::strcmp(argv[1], "init") == 0) {
            std::error_code error;
            if (std::filesystem::exists(argv[2], error) &&
                !std::filesystem::is_empty(argv[2], error)) {
                std::cerr << "tavrel-machine: " << argv[2] << " is not empty; nothing changed\n";
                return machine::exit_failed;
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
        usage(std::cerr);
        return machine::exit_usage;
    } catch (const std::exception& e) {
        std::cerr << "tavrel-machine: " << e.what() << "\n";
        return machine::exit_failed;
    }
}
