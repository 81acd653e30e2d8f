/*
 * Drives icregs from its command line and from command mode. Option letters go to run_option and
 * command-mode letters go to run_command. Letters that neither handles go to the shared list-tool
 * handlers. Both paths edit the list through the run's RegistryListDb and report each outcome with
 * note_change. The current key name and hive file name stay in the run between calls, so they have
 * to be assigned before the add options and commands that use them. IcregsRun's overrides let the
 * shared list code load, save and print through db.
 */
#include "icregs_run.h"

#include "host_path.h"
#include "messages.h"
#include "record_number.h"
#include "usage.h"

#include <fstream>
#include <iostream>

namespace {

// Each long option maps to the letter of its short form in the option string below; --help maps to
// '?'.
const option long_options[] = {
    {"input", required_argument, nullptr, 'i'},  {"output", required_argument, nullptr, 'o'},
    {"file", required_argument, nullptr, 'f'},   {"key", required_argument, nullptr, 'k'},
    {"add", optional_argument, nullptr, 'a'},    {"hive", required_argument, nullptr, 'h'},
    {"insert", optional_argument, nullptr, 'v'}, {"remove", required_argument, nullptr, 'r'},
    {"text", no_argument, nullptr, 't'},         {"csv", no_argument, nullptr, 'c'},
    {"get", no_argument, nullptr, 'g'},          {"set", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, '?'},         {nullptr, 0, nullptr, 0},
};

// The double colons make a and v take optional arguments, matching optional_argument above.
const ListToolOptions options{"i:o:f:k:a::h:v::r:tcgs:?", long_options};

void tell_error(const std::string& text) {
    std::cerr << text << std::endl;
}

bool add_system_record(IcregsRun& run, const std::string& value_name) {
    const bool added = run.db.add_system_record(run.key_name, value_name);
    // Every add or remove reports its result to the run, whether it succeeded or failed.
    run.note_change(added);
    return added;
}

bool add_hive_record(IcregsRun& run, const std::string& value_name) {
    const bool added = run.db.add_hive_record(run.hive_name, run.key_name, value_name);
    run.note_change(added);
    return added;
}

bool remove_record(IcregsRun& run, long long number) {
    const bool removed = run.db.remove_record(number);
    run.note_change(removed);
    return removed;
}

// A file that cannot be opened is the name of a new list.
bool can_read(const std::string& name) {
    // The file is opened only to test it; the stream closes at the end of the statement.
    return std::ifstream(host_path(name), std::ios::binary).is_open();
}

// Carries out one option; false when option processing has to stop.
bool run_option(IcregsRun& run, int option, const std::string& argument, std::ostream& out) {
    switch (option) {
    case 'f':
        return open_list_file(run, argument, can_read);
    case 'k':
        run.key_name = argument;
        return true;
    case 'h':
        run.hive_name = argument;
        return true;
    case 'a':
        // A missing key name only prints an error; true lets the later options still run.
        if (run.key_name.empty())
            tell_error(message("Error: registry key name wasn't specified."));
        else
            add_system_record(run, argument);
        return true;
    case 'v':
        if (run.hive_name.empty())
            tell_error(message("Error: hive filename wasn't specified."));
        else
            add_hive_record(run, argument);
        return true;
    case 'r': {
        const auto number = remove_option_number(argument, out);
        // An unreadable record number stops option processing, while a removal that fails does
        // not.
        if (!number)
            return false;
        remove_record(run, *number);
        return true;
    }
    default:
        // Input, output, text, csv, get, set and help are handled by the shared code, with
        // print_usage for help.
        return run_shared_option(run, option, argument, out, print_usage);
    }
}

CommandOutcome run_command(IcregsRun& run, char command, const std::string& argument,
                           std::ostream& out) {
    switch (command) {
    case 'k':
        run.key_name = argument;
        reply(out, message("Success: assigned key name."));
        return CommandOutcome::carried_out;
    case '=':
        run.hive_name = argument;
        reply(out, message("Success: assigned hive filename."));
        return CommandOutcome::carried_out;
    case '+':
        if (run.key_name.empty())
            reply(out, message("Failure: registry key name wasn't specified."));
        else
            reply(out, added_reply(add_system_record(run, argument)));
        return CommandOutcome::carried_out;
    case '*':
        if (run.hive_name.empty())
            reply(out, message("Failure: hive filename wasn't specified, no record added."));
        else
            reply(out, added_reply(add_hive_record(run, argument)));
        return CommandOutcome::carried_out;
    case '-': {
        // In command mode a bad number only gets a reply, and reading continues.
        const auto number = parse_option_record_number(argument);
        if (!number)
            reply(out, message("Error: wrong argument specified."));
        else
            reply(out, removed_reply(remove_record(run, *number)));
        return CommandOutcome::carried_out;
    }
    default:
        return run_shared_command(run, command, argument, out);
    }
}

} // namespace

bool IcregsRun::load_list(const std::string& name) {
    return db.load(name);
}

bool IcregsRun::save_list(const std::string& name) {
    return db.save(name);
}

void IcregsRun::print_list(std::ostream& out, bool as_text) {
    // Sorted first, so both forms print the list in its sorted order.
    db.sort();
    if (as_text)
        print_registry_db_text(out, db);
    else
        print_registry_db_csv(out, db);
}

void run_command_mode(IcregsRun& run, std::istream& in, std::ostream& out) {
    // Once quit is set, later "-" arguments read no more commands.
    if (!run.quit)
        run.quit = !read_command_lines(
            in, out, [&run](char command, const std::string& argument, std::ostream& replies) {
                return run_command(run, command, argument, replies);
            });
}

void run_arguments(IcregsRun& run, int argc, char** argv, std::istream& in, std::ostream& out) {
    run_list_arguments(
        run, argc, argv, options,
        [&](int option, const std::string& argument) {
            return run_option(run, option, argument, out);
        },
        [&] {
            run_command_mode(run, in, out);
            // The callback gives false once quit is set.
            return !run.quit;
        });
}

int finish_run(IcregsRun& run) {
    return run.finish();
}
