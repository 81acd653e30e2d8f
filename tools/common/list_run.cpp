/*
 * Runs what every list tool shares. ListRun keeps the outcome flags, the output name and a
 * snapshot of that file taken when it was named, and finish turns the flags into the exit status.
 * run_list_arguments hands each option to the tool's runner, which can fall back on
 * run_shared_option, and then enters command mode once for each "-" argument. read_command_lines
 * feeds converted lines to a runner that can fall back on run_shared_command. A save happens only
 * when the file still matches its snapshot, which is checked under a lock file for the list's
 * folder.
 */
#include "list_run.h"

#include "code_page_text.h"
#include "list_file_lock.h"
#include "messages.h"
#include "record_number.h"
#include "tool_exit_code.h"

#include <iostream>
#include <memory>
#include <vector>

namespace {

bool read_location(ListSelector selector, std::string& path) {
    if (!device_get_list_location(selector, path))
        return false;
    cp866_to_ansi(path, path);
    return true;
}

// Command mode prefixes the outcome, while the -g option prints the bare path.
std::string get_location_reply(const ListRun& run) {
    std::string path;
    return read_location(run.selector, path) ? message_format("Success: %s", path.c_str())
                                             : message("Failure: can't get filename from device.");
}

std::string set_location_reply(const ListRun& run, const std::string& name) {
    return device_set_list_location(run.selector, name)
               ? message("Success: data saved in device.")
               : message("Failure: can't set filename in device.");
}

} // namespace

// A failed load also blocks the save in finish, so a list read only in part never overwrites the
// file.
bool ListRun::load(const std::string& name) {
    if (load_list(name))
        return true;
    records_intact = false;
    load_failed = true;
    return false;
}

void ListRun::note_change(bool succeeded) {
    if (succeeded)
        changed = true;
    else
        records_intact = false;
}

// read runs while the lock is held, so what it loads matches the snapshot taken right after it.
// When either step fails, output_name stays unset and nothing is saved.
bool ListRun::name_output(const std::string& name, const std::function<bool()>& read) {
    // One lock at a time, and never a wait while holding one: runs cannot wait for each other
    // in a circle.
    output_lock_.reset();
    auto lock = std::make_unique<ListFileLock>(name);
    if (!read())
        return false;
    // A name that is there but cannot be read (a folder) can never be saved to.
    if (!read_list_file(name, output_as_named_)) {
        records_intact = false;
        load_failed = true;
        return false;
    }
    output_name = name;
    // Without keeps_lock, the lock is dropped on return, so other runs may change the file while
    // commands are typed; save_output catches that change.
    if (keeps_lock)
        output_lock_ = std::move(lock);
    return true;
}

bool ListRun::save_output() {
    // A lock is taken only for the check and the save when none is kept. A file that is missing
    // both times compares equal, as both values are empty; a file created meanwhile does not.
    const auto lock = output_lock_ ? nullptr : std::make_unique<ListFileLock>(output_name);
    std::optional<std::string> now;
    if (!read_list_file(output_name, now) || now != output_as_named_) {
        std::cerr << message_format("Error: %s was changed by another program meanwhile, the "
                                    "changes are not saved.",
                                    display_name(output_name).c_str())
                  << std::endl;
        return false;
    }
    return save_list(output_name);
}

int ListRun::finish() {
    // A failed save counts as a records failure. Records failure wins over card failure: with both
    // flags false the status is -2.
    if (changed && !load_failed && !output_name.empty() && !save_output())
        records_intact = false;
    output_lock_.reset();
    if (!records_intact)
        return TOOL_EXIT_RECORDS_FAILED;
    if (!card_intact)
        return TOOL_EXIT_CARD_FAILED;
    return TOOL_EXIT_OK;
}

void reply(std::ostream& out, const std::string& text) {
    out << text << '\n';
}

// False comes only from a failed -i or -o, and it stops the rest of the arguments. A card failure
// only clears card_intact, and the run goes on.
bool run_shared_option(ListRun& run, int option, const std::string& argument, std::ostream& out,
                       void (*print_usage)(std::ostream&)) {
    switch (option) {
    case 'i':
        return run.load(argument);
    case 't':
    case 'c':
        run.print_list(out, option == 't');
        return true;
    case 'o':
        return run.name_output(argument, [] { return true; });
    case 'g': {
        std::string path;
        if (read_location(run.selector, path))
            reply(out, path);
        else
            run.card_intact = false;
        return true;
    }
    case 's':
        if (device_set_list_location(run.selector, argument))
            reply(out, message("File location saved in device."));
        else
            run.card_intact = false;
        return true;
    default:
        print_usage(out);
        return true;
    }
}

// The file is loaded only when present finds it. A missing file becomes an empty list that the
// save creates.
bool open_list_file(ListRun& run, const std::string& name, bool (*present)(const std::string&)) {
    return run.name_output(name, [&] { return !present(name) || run.load(name); });
}

// Anything but plain digits gives none after a message, and the caller removes nothing.
std::optional<long long> remove_option_number(const std::string& argument, std::ostream& messages) {
    const auto number = parse_option_record_number(argument);
    if (!number)
        reply(messages, message_format("Error: wrong argument specified to -%c option.", 'r'));
    return number;
}

std::string added_reply(bool added) {
    return added ? message("Success: record added.") : message("Failure: no record added.");
}

std::string removed_reply(bool removed) {
    return removed ? message("Success: record removed.") : message("Failure: no record removed.");
}

CommandOutcome run_shared_command(ListRun& run, char command, const std::string& argument,
                                  std::ostream& out) {
    switch (command) {
    case '?':
    case '#':
        run.print_list(out, command == '?');
        out << '\n';
        return CommandOutcome::carried_out;
    case 'g':
        reply(out, get_location_reply(run));
        return CommandOutcome::carried_out;
    case 's':
        reply(out, set_location_reply(run, argument));
        return CommandOutcome::carried_out;
    // read_command_lines then returns false.
    case 'q':
        return CommandOutcome::quit;
    default:
        return CommandOutcome::unknown;
    }
}

namespace {

// Replies wait in the buffer while more commands are at hand, and go out before the tool waits
// for the next one, so that a front end reading them line by line never stalls.
bool next_command_line(std::istream& in, std::ostream& out, std::string& line) {
    // in_avail is 0 or -1 when nothing is buffered, so the replies are flushed before getline can
    // block.
    if (in.rdbuf()->in_avail() <= 0)
        out.flush();
    return static_cast<bool>(std::getline(in, line));
}

// Unties the input from the output (whose tie would flush every reply) while command lines
// are read.
class Untied {
public:
    // tie(nullptr) returns the previous tie, which the destructor puts back.
    explicit Untied(std::istream& in) : in_(in), tie_(in.tie(nullptr)) {}
    ~Untied() { in_.tie(tie_); }
    Untied(const Untied&) = delete;
    Untied& operator=(const Untied&) = delete;

private:
    std::istream& in_;
    std::ostream* tie_;
};

} // namespace

bool read_command_lines(std::istream& in, std::ostream& out, const CommandRunner& run_command) {
    const Untied untied(in);
    std::string line;
    while (next_command_line(in, out, line)) {
        // The command character comes from the raw line and the argument from the converted line
        // minus its first character: "sC:\lists\a.lst" gives 's' and "C:\lists\a.lst".
        const char command = line.empty() ? '\0' : line[0];
        std::string converted;
        if (!oem_to_ansi(converted, line)) {
            reply(out, message("Failure: can't convert command charset to current locale."));
            continue;
        }
        const std::string argument = converted.empty() ? std::string() : converted.substr(1);
        switch (run_command(command, argument, out)) {
        case CommandOutcome::carried_out:
            break;
        case CommandOutcome::unknown:
            reply(out, message_format("Error: unknown request '%c'.",
                                      converted.empty() ? '\0' : converted[0]));
            break;
        case CommandOutcome::quit:
            return false;
        }
    }
    // True means the input ended rather than a quit.
    return true;
}

namespace {

// Whether a "-" stands among the arguments that are no options: a silent scan of a copy of the
// argument vector, which the scan reorders.
bool asks_for_command_mode(int argc, char** argv, const ListToolOptions& options) {
    // getopt_long may reorder argv, so the scan uses a copy ended by a null pointer like argv.
    // With opterr at 0, bad options stay silent here and are reported by the real scan.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    const int reporting = opterr;
    opterr = 0;
    optind = 0;
    while (getopt_long(argc, arguments.data(), options.short_options, options.long_options,
                       nullptr) != -1) {
    }
    opterr = reporting;
    for (int i = optind; i < argc; ++i)
        if (std::string(arguments[i]) == "-")
            return true;
    return false;
}

} // namespace

void run_list_arguments(ListRun& run, int argc, char** argv, const ListToolOptions& options,
                        const OptionRunner& run_option, const CommandMode& command_mode) {
    // A run that will wait for commands must never hold the lock during that wait.
    run.keeps_lock = !asks_for_command_mode(argc, argv, options);
    optind = 0; // a fresh scan of this argument vector
    int option;
    while ((option = getopt_long(argc, argv, options.short_options, options.long_options,
                                 nullptr)) != -1)
        if (!run_option(option, optarg ? optarg : ""))
            return;
    // Each "-" enters command mode again; a false from command_mode skips the remaining arguments.
    for (int i = optind; i < argc; ++i)
        if (std::string(argv[i]) == "-" && !command_mode())
            return;
}
