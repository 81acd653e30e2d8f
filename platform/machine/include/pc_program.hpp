// What the PC's own programs (tavrel-machine, tavrel-linux, tavrel-windows) share: the start-up
// of their standard descriptors, their exit statuses and one shape of usage text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>

namespace machine {

constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that nothing the program
// opens later takes a standard descriptor's place (a lock file read as standard input). Called
// first thing in main.
void open_standard_descriptors();

// One command of a usage text; a description of several lines holds "\n".
struct UsageLine {
    const char* command;
    const char* what;
};

// "usage: PROGRAM COMMAND", the commands with their descriptions in one column, "-h, --help",
// then the closing text.
void print_usage(std::ostream& out, const char* program, std::initializer_list<UsageLine> lines,
                 const char* closing);

// The command line is "-h" or "--help" alone.
bool asks_for_help(int argc, char** argv);

// A number as a user writes it on the command line (a sector, a count): decimal digits only,
// within 64 bits; nothing otherwise.
std::optional<uint64_t> decimal_number(const char* text);

} // namespace machine
