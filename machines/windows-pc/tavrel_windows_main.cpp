// tavrel-windows: the simulated Windows PC's user of the card's microSD disk. It reaches the disk
// through the Win32 calls a Windows program makes on "\\.\PhysicalDrive1": the tavrel driver runs
// in the process on the kernel stand-in, bound to the card of the PC that TAVREL_MACHINE names.
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "disk_commands.hpp"
#include "pc_program.hpp"

namespace {

void usage(std::ostream& out) {
    machine::print_usage(
        out, "tavrel-windows",
        {{"disk info", "the microSD disk's length and storage descriptor"},
         {"disk read LBA COUNT", "COUNT sectors of the disk from sector LBA to standard output"},
         {"disk write LBA", "standard input, whole sectors, to the disk from sector LBA"}},
        "The disk is the microSD card in the card's slot, \\\\.\\PhysicalDrive1 of the\n"
        "simulated Windows PC in the folder that TAVREL_MACHINE names.\n");
}

// The disk commands; exit_usage for a command line they do not take.
int run(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[2], "info"))
        return windows_pc::disk_info(std::cout, std::cerr);
    if (argc == 5 && !std::strcmp(argv[2], "read")) {
        const auto lba = machine::decimal_number(argv[3]), count = machine::decimal_number(argv[4]);
        if (lba && count && *count > 0)
            return windows_pc::disk_read(*lba, *count, std::cout, std::cerr);
    }
    if (argc == 4 && !std::strcmp(argv[2], "write")) {
        if (const auto lba = machine::decimal_number(argv[3]))
            return windows_pc::disk_write(*lba, std::cin, std::cout, std::cerr);
    }
    return machine::exit_usage;
}

} // namespace

int main(int argc, char** argv) {
    machine::open_standard_descriptors();
    if (machine::asks_for_help(argc, argv)) {
        usage(std::cout);
        return 0;
    }
    try {
        const int result =
            argc >= 3 && !std::strcmp(argv[1], "disk") ? run(argc, argv) : machine::exit_usage;
        if (result == machine::exit_usage)
            usage(std::cerr);
        return result;
    } catch (const std::exception& e) {
        std::cerr << "tavrel-windows: " << e.what() << '\n';
        return machine::exit_failed;
    }
}
