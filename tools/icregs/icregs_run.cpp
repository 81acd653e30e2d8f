#include "icregs_run.h"

#include "code_page_text.h"
#include "host_path.h"
#include "list_location.h"
#include "messages.h"
#include "record_number.h"
#include "tool_exit_code.h"
#include "usage.h"

#include <getopt.h>

#include <fstream>
#include <iostream>

namespace {

const option long_options[] = {
    {"input", required_argument, nullptr, 'i'},  {"output", required_argument, nullptr, 'o'},
    {"file", required_argument, nullptr, 'f'},   {"key", required_argument, nullptr, 'k'},
    {"add", optional_argument, nullptr, 'a'},    {"hive", required_argument, nullptr, 'h'},
    {"insert", optional_argument, nullptr, 'v'}, {"remove", required_argument, nullptr, 'r'},
    {"text", no_argument, nullptr, 't'},         {"csv", no_argument, nullptr, 'c'},
    {"get", no_argument, nullptr, 'g'},          {"set", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, '?'},         {nullptr, 0, nullptr, 0},
};

void note_change(IcregsRun& run, bool succeeded) {
    if (succeeded)
        run.changed = true;
    else
        run.records_intact = false;
}

void reply(std::ostream& out, const std::string& text) {
    out << text << std::endl;
}

void tell_error(const std::string& text) {
    std::cerr << text << std::endl;
}

bool read_location(std::string& path) {
    if (!device_get_list_location(LIST_SELECTOR_REGISTRY, path))
        return false;
    cp866_to_ansi(path, path);
    return true;
}

void print_list(IcregsRun& run, std::ostream& out, bool as_text) {
    run.db.sort();
    if (as_text)
        print_registry_db_text(out, run.db);
    else
        print_registry_db_csv(out, run.db);
}

bool add_system_record(IcregsRun& run, const std::string& value_name) {
    const bool added = run.db.add_system_record(run.key_name, value_name);
    note_change(run, added);
    return added;
}

bool add_hive_record(IcregsRun& run, const std::string& value_name) {
    const bool added = run.db.add_hive_record(run.hive_name, run.key_name, value_name);
    note_change(run, added);
    return added;
}

bool remove_record(IcregsRun& run, long long number) {
    const bool removed = run.db.remove_record(number);
    note_change(run, removed);
    return removed;
}

bool can_read(const std::string& name) {
    return std::ifstream(host_path(name), std::ios::binary).is_open();
}

// A list file that could not be read whole is never saved over: what was not read would be
// lost, so the run keeps its previous output name and ends with a failure. A file that cannot
// be opened is the name of a new list.
void open_list_file(IcregsRun& run, const std::string& name) {
    if (can_read(name) && !run.db.load(name)) {
        run.records_intact = false;
        return;
    }
    run.output_name = name;
}

// Carries out one option; false when option processing has to stop.
bool run_option(IcregsRun& run, int option, const std::string& argument, std::ostream& out) {
    switch (option) {
    case 'i':
        run.db.load(argument);
        return true;
    case 'o':
        run.output_name = argument;
        return true;
    case 'f':
        open_list_file(run, argument);
        return true;
    case 'k':
        run.key_name = argument;
        return true;
    case 'h':
        run.hive_name = argument;
        return true;
    case 'a':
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
        const auto number = parse_option_record_number(argument);
        if (!number) {
            reply(out, message_format("Error: wrong argument specified to -%c option.", 'r'));
            return false;
        }
        remove_record(run, *number);
        return true;
    }
    case 't':
    case 'c':
        print_list(run, out, option == 't');
        return true;
    case 'g': {
        std::string path;
        if (read_location(path))
            out << path << std::endl;
        else
            run.card_intact = false;
        return true;
    }
    case 's':
        if (device_set_list_location(LIST_SELECTOR_REGISTRY, argument))
            reply(out, message("File location saved in device."));
        else
            run.card_intact = false;
        return true;
    default:
        print_usage(out);
        return true;
    }
}

// Carries out one command; false for a character that names no command.
bool run_command(IcregsRun& run, char command, const std::string& argument, std::ostream& out) {
    switch (command) {
    case 'k':
        run.key_name = argument;
        reply(out, message("Success: assigned key name."));
        return true;
    case '=':
        run.hive_name = argument;
        reply(out, message("Success: assigned hive filename."));
        return true;
    case '+':
        if (run.key_name.empty())
            reply(out, message("Failure: registry key name wasn't specified."));
        else
            reply(out, add_system_record(run, argument) ? message("Success: record added.")
                                                        : message("Failure: no record added."));
        return true;
    case '*':
        if (run.hive_name.empty())
            reply(out, message("Failure: hive filename wasn't specified, no record added."));
        else
            reply(out, add_hive_record(run, argument) ? message("Success: record added.")
                                                      : message("Failure: no record added."));
        return true;
    case '-': {
        const auto number = parse_option_record_number(argument);
        if (!number)
            reply(out, message("Error: wrong argument specified."));
        else
            reply(out, remove_record(run, *number) ? message("Success: record removed.")
                                                   : message("Failure: no record removed."));
        return true;
    }
    case '?':
    case '#':
        print_list(run, out, command == '?');
        out << std::endl;
        return true;
    case 'g': {
        std::string path;
        reply(out, read_location(path) ? message_format("Success: %s", path.c_str())
                                       : message("Failure: can't get filename from device."));
        return true;
    }
    case 's':
        reply(out, device_set_list_location(LIST_SELECTOR_REGISTRY, argument)
                       ? message("Success: data saved in device.")
                       : message("Failure: can't set filename in device."));
        return true;
    case 'q':
        run.quit = true;
        return true;
    default:
        return false;
    }
}

// Runs one command line.
void run_line(IcregsRun& run, const std::string& line, std::ostream& out) {
    const char command = line.empty() ? '\0' : line[0];
    std::string converted;
    if (!oem_to_ansi(converted, line)) {
        reply(out, message("Failure: can't convert command charset to current locale."));
        return;
    }
    const std::string argument = converted.empty() ? std::string() : converted.substr(1);
    if (!run_command(run, command, argument, out))
        reply(out, message_format("Error: unknown request '%c'.",
                                  converted.empty() ? '\0' : converted[0]));
}

} // namespace

void run_command_mode(IcregsRun& run, std::istream& in, std::ostream& out) {
    std::string line;
    while (!run.quit && std::getline(in, line))
        run_line(run, line, out);
}

void run_arguments(IcregsRun& run, int argc, char** argv, std::istream& in, std::ostream& out) {
    optind = 0; // a fresh scan of this argument vector
    int option;
    while ((option = getopt_long(argc, argv, "i:o:f:k:a::h:v::r:tcgs:?", long_options, nullptr)) !=
           -1)
        if (!run_option(run, option, optarg ? optarg : "", out))
            return;
    for (int i = optind; i < argc && !run.quit; ++i)
        if (std::string(argv[i]) == "-")
            run_command_mode(run, in, out);
}

int finish_run(IcregsRun& run) {
    if (run.changed && !run.output_name.empty() && !run.db.save(run.output_name))
        run.records_intact = false;
    if (!run.records_intact)
        return TOOL_EXIT_RECORDS_FAILED;
    if (!run.card_intact)
        return TOOL_EXIT_CARD_FAILED;
    return TOOL_EXIT_OK;
}
