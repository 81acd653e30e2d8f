/*
 * Helpers shared by the PC's command-line programs: setting up descriptors 0 to 2, a usage text
 * laid out in columns, help detection and parsing of decimal numbers from the command line.
 */
#include "pc_program.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace machine {

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails only on a closed descriptor; an open one is left as it is.
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        // The lowest free descriptor is this one, as every lower one is open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // Any other result, failure included, ends the process through _exit with exit_failed,
        // with no cleanup.
        if (opened != fd)
            ::_exit(exit_failed);
    }
}

void print_usage(std::ostream& out, const char* program, std::initializer_list<UsageLine> lines,
                 const char* closing) {
    const UsageLine help{"-h, --help", "print this text"};
    // Width is the longest command, counting "-h, --help" (10); with commands "list" and "read" it
    // is 10, so descriptions start at column 14.
    size_t width = std::strlen(help.command);
    for (const UsageLine& line : lines)
        width = std::max(width, std::strlen(line.command));
    const std::string indent(width + 4, ' ');
    out << "usage: " << program << " COMMAND\n";
    auto print = [&](const UsageLine& line) {
        // Padding to width + 2 after two leading spaces puts every description at column width +
        // 4, where indent puts continuation lines.
        out << "  " << line.command << std::string(width + 2 - std::strlen(line.command), ' ');
        for (const char* c = line.what; *c; ++c)
            out << (*c == '\n' ? "\n" + indent : std::string(1, *c));
        out << '\n';
    };
    for (const UsageLine& line : lines)
        print(line);
    print(help);
    out << closing;
}

bool asks_for_help(int argc, char** argv) {
    return argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"));
}

std::optional<uint64_t> decimal_number(const char* text) {
    if (!*text)
        return std::nullopt;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        const auto digit = static_cast<uint64_t>(*p - '0');
        // value * 10 + digit fits exactly when value <= (UINT64_MAX - digit) / 10, so
        // "18446744073709551615" is accepted and "18446744073709551616" returns nothing; signs,
        // spaces and other characters are refused.
        if (*p < '0' || *p > '9' || value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace machine
