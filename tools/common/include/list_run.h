// What one run of a list tool carries from its options through command mode to the exit status,
// and the steps both list tools take the same way: the shared options and commands, the reading
// of command lines, the order of options and command mode, and the final save. Each tool's list
// database stands behind the three list operations.
#pragma once

#include "list_file_lock.h"
#include "list_location.h"

#include <getopt.h>

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

struct ListRun {
    explicit ListRun(ListSelector list) : selector(list) {}
    virtual ~ListRun() = default;

    // What each tool's list database does its own way: a failed load leaves its message, and
    // the list is sorted before it is printed as text or as semicolon-separated values.
    virtual bool load_list(const std::string& name) = 0;
    virtual bool save_list(const std::string& name) = 0;
    virtual void print_list(std::ostream& out, bool as_text) = 0;

    ListSelector selector; // which list's location the card is asked about
    std::string output_name;
    // A run given options only keeps the lock of its output list from the moment it names it
    // to its end, so that runs of the list tools on one list queue. A command-mode session,
    // which may wait for commands for as long as an editor stays open, locks the list only
    // while it reads it and while it saves it.
    bool keeps_lock = true;
    bool changed = false;
    bool records_intact = true;
    bool card_intact = true;
    // A list file that could not be read whole: nothing is saved, since what was not read
    // would be lost.
    bool load_failed = false;

    // Loads a list for -i or -f; a failure spoils the exit status and forbids saving.
    bool load(const std::string& name);
    // Makes name the output list (-f, -o), under its lock, after read() (the load of -f) ran
    // under the same lock; notes the file as it stands then. Gives read()'s result; false also
    // for a name that is there but cannot be read (a folder), which spoils the exit status and
    // forbids saving, without a message.
    bool name_output(const std::string& name, const std::function<bool()>& read);
    // An add or a removal: success marks the list changed, failure spoils the exit status.
    void note_change(bool succeeded);
    // Saves a changed list to the output name, when there is one, and gives the exit status.
    // A list file that another program changed since the run named it is not saved over.
    int finish();

private:
    bool save_output();

    std::unique_ptr<ListFileLock> output_lock_;
    std::optional<std::string> output_as_named_; // the output file's bytes; none: no file
};

// The options both tools share: -i, -o, -t, -c, -g and -s, whose failures clear card intact,
// and the usage for -? and for every option the parser rejects. False when option processing
// has to stop: after a list that failed to load, no option may read or write it.
bool run_shared_option(ListRun& run, int option, const std::string& argument, std::ostream& out,
                       void (*print_usage)(std::ostream&));

// The option -f: a list file that is present is loaded; either way it becomes the output name.
// False when it could not be read whole: then option processing stops, it is never saved over,
// and the run ends with a failure. Each tool decides itself what counts as present; the test
// runs under the list's lock, so that a list another run is creating is read once it is there.
bool open_list_file(ListRun& run, const std::string& name, bool (*present)(const std::string&));

// The record number of -r; none after the wrong-argument message has gone to messages, and then
// option processing has to stop.
std::optional<long long> remove_option_number(const std::string& argument, std::ostream& messages);

// Writes a reply or a message and a line end; command mode sends it before waiting for input.
void reply(std::ostream& out, const std::string& text);

// The replies of the commands that add or remove a record.
std::string added_reply(bool added);
std::string removed_reply(bool removed);

enum class CommandOutcome { carried_out, unknown, quit };

// The commands both tools share: ? and #, which end the list with an empty line, g and s,
// which leave the exit status alone, and q. Anything else is an unknown request.
CommandOutcome run_shared_command(ListRun& run, char command, const std::string& argument,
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
// behind them, until q. A run that will enter command mode does not keep its list locked.
void run_list_arguments(ListRun& run, int argc, char** argv, const ListToolOptions& options,
                        const OptionRunner& run_option, const CommandMode& command_mode);
