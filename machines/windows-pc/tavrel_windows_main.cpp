// tavrel-windows: the simulated Windows PC's user of the card's microSD disk. It reaches the disk
// through the Win32 calls a Windows program makes on "\\.\PhysicalDrive1": the tavrel driver runs
// in the process on the kernel stand-in, bound to the card of the PC that TAVREL_MACHINE names.
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "disk_commands.hpp"

namespace {

constexpr int usage_error = 2;

void usage(std::ostream& out) {
    out << "usage: tavrel-windows disk info\n"
           "       tavrel-windows disk read LBA COUNT    COUNT sectors from LBA to standard "
           "output\n"
           "       tavrel-windows disk write LBA         standard input (whole sectors of 512 "
           "bytes) to LBA\n"
           "The disk is the microSD card in the card's slot, \\\\.\\PhysicalDrive1 of the "
           "simulated\n"
           "Windows PC in the folder that TAVREL_MACHINE names.\n";
}

std::optional<uint64_t> number(const char* text) {
    uint64_t value = 0;
    if (!*text)
        return std::nullopt;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || value > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    return value;
}

int run(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[2], "info"))
        return windows_pc::disk_info(std::cout, std::cerr);
    if (argc == 5 && !std::strcmp(argv[2], "read")) {
        const auto lba = number(argv[3]), count = number(argv[4]);
        if (lba && count)
            return windows_pc::disk_read(*lba, *count, std::cout, std::cerr);
    }
    if (argc == 4 && !std::strcmp(argv[2], "write")) {
        if (const auto lba = number(argv[3]))
            return windows_pc::disk_write(*lba, std::cin, std::cout, std::cerr);
    }
    usage(std::cerr);
    return usage_error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        usage(std::cout);
        return 0;
    }
    if (argc < 3 || std::strcmp(argv[1], "disk") != 0) {
        usage(std::cerr);
        return usage_error;
    }
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tavrel-windows: " << e.what() << '\n';
        return 1;
    }
}
