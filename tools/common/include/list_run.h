// What one run of a list tool carries from its options through command mode to the exit status,
// and the steps both list tools take the same way: the location requests, the reading of
// command lines and the order of options and command mode.
#pragma once

#include "list_location.h"

#include <getopt.h>

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

struct ListRun {
    explicit ListRun(ListSelector list) : selector(list) {}

    ListSelector selector; // which list's location the card is asked about
    std::string output_name;
    bool changed = false;
    bool records_intact = true;
    bool card_intact = true;

    // An add or a removal: success marks the list changed, failure spoils the exit status.
    void note_change(bool succeeded);
    // A changed list goes to the output name, when there is one.
    bool save_due() const { return changed && !output_name.empty(); }
    // The exit status once the final save, if due, has been tried.
    int exit_code() const;
};

// The options both tools share: -o, -g and -s, whose failures clear card intact, and the usage
// for -? and for every option the parser rejects.
void run_shared_option(ListRun& run, int option, const std::string& argument, std::ostream& out,
                       void (*print_usage)(std::ostream&));

// The record number of -r; none after the wrong-argument message has gone to messages, and then
// option processing has to stop.
std::optional<long long> remove_option_number(const std::string& argument, std::ostream& messages);
// Writes a reply or a message and a line end that flushes the stream.
void reply(std::ostream& out, const std::string& text);

// The replies of the commands that add or remove a record.
std::string added_reply(bool added);
std::string removed_reply(bool removed);

enum class CommandOutcome { carried_out, unknown, quit };

// The commands both tools share: g and s, which leave the exit status alone, and q. Anything
// else is an unknown request.
CommandOutcome run_shared_command(const ListRun& run, char command, const std::string& argument,
                                  std::ostream& out);
using CommandRunner =
    std::function<CommandOutcome(char command, const std::string& argument, std::ostream& out)>;

// Runs commands from the input, one a line, until q (false) or its end (true). The command is
// the line's first byte as read; the argument is the rest of the line in the ANSI code page.
bool read_command_lines(std::istream& in, std::ostream& out, const CommandRunner& run_command);

struct ListToolOptions {
    const char* short_options;
    const option* long_options;
};
// Carries out one option; false when option processing has to stop.
using OptionRunner = std::function<bool(int option, const std::string& argument)>;
// Runs command mode once; false after q.
using CommandMode = std::function<bool()>;

// Carries out the options in command-line order, then command mode for each "-" argument left
// behind them, until q.
void run_list_arguments(int argc, char** argv, const ListToolOptions& options,
                        const OptionRunner& run_option, const CommandMode& command_mode);
