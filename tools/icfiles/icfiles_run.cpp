#include "icfiles_run.h"

#include "code_page_text.h"
#include "list_location.h"
#include "messages.h"
#include "record_number.h"
#include "tool_exit_code.h"
#include "usage.h"

#include <windows.h>

#include <getopt.h>

#include <iostream>

namespace {

const option long_options[] = {
    {"input", required_argument, nullptr, 'i'},
    {"output", required_argument, nullptr, 'o'},
    {"file", required_argument, nullptr, 'f'},
    {"add", required_argument, nullptr, 'a'},
    {"remove", required_argument, nullptr, 'r'},
    {"text", no_argument, nullptr, 't'},
    {"csv", no_argument, nullptr, 'c'},
    {"get", no_argument, nullptr, 'g'},
    {"set", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, '?'},
    {nullptr, 0, nullptr, 0},
};

void note_change(IcfilesRun& run, bool succeeded) {
    if (succeeded)
        run.changed = true;
    else
        run.records_intact = false;
}

bool exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A list file that exists but could not be read whole is never saved over: its content would
// be lost, so the run keeps its previous output name and ends with a failure.
void open_list_file(IcfilesRun& run, const std::string& name) {
    if (exists(name) && !run.db.load(name)) {
        run.records_intact = false;
        return;
    }
    run.output_name = name;
}

bool read_location(std::string& path) {
    if (!device_get_list_location(LIST_SELECTOR_FILES, path))
        return false;
    cp866_to_ansi(path, path);
    return true;
}

void print_list(IcfilesRun& run, std::ostream& out, bool as_text) {
    run.db.sort_files();
    if (as_text)
        print_db_text(out, run.db);
    else
        print_db_csv(out, run.db);
}

// Carries out one option; false when option processing has to stop.
bool run_option(IcfilesRun& run, int option, const std::string& argument, std::ostream& out) {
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
    case 'a':
        note_change(run, run.db.add_file(argument));
        return true;
    case 'r': {
        const auto number = parse_option_record_number(argument);
        if (!number) {
            std::cerr << message_format("Error: wrong argument specified to -%c option.", 'r')
                      << std::endl;
            return false;
        }
        note_change(run, run.db.remove_file(*number));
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
        if (device_set_list_location(LIST_SELECTOR_FILES, argument))
            out << message("File location saved in device.") << std::endl;
        else
            run.card_intact = false;
        return true;
    default:
        print_usage(out);
        return true;
    }
}

void reply(std::ostream& out, const std::string& text) {
    out << text << std::endl;
}

// Carries out one command line; false for q.
bool run_command(IcfilesRun& run, const std::string& line, std::ostream& out) {
    const char command = line.empty() ? '\0' : line[0];
    std::string converted;
    if (!oem_to_ansi(converted, line)) {
        reply(out, message("Failure: can't convert command charset to current locale."));
        return true;
    }
    const std::string argument = converted.empty() ? std::string() : converted.substr(1);
    switch (command) {
    case '+': {
        const bool added = run.db.add_file(argument);
        note_change(run, added);
        reply(out,
              added ? message("Success: record added.") : message("Failure: no record added."));
        return true;
    }
    case '-': {
        const bool removed = run.db.remove_file(parse_command_record_number(argument));
        note_change(run, removed);
        reply(out, removed ? message("Success: record removed.")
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
        reply(out, read_location(path) ? std::string(message_format("Success: %s", path.c_str()))
                                       : message("Failure: can't get filename from device."));
        return true;
    }
    case 's':
        reply(out, device_set_list_location(LIST_SELECTOR_FILES, argument)
                       ? message("Success: data saved in device.")
                       : message("Failure: can't set filename in device."));
        return true;
    case 'q':
        return false;
    default:
        reply(out, message_format("Error: unknown request '%c'.",
                                  converted.empty() ? '\0' : converted[0]));
        return true;
    }
}

} // namespace

bool run_command_mode(IcfilesRun& run, std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line))
        if (!run_command(run, line, out))
            return false;
    return true;
}

void run_arguments(IcfilesRun& run, int argc, char** argv, std::istream& in, std::ostream& out) {
    optind = 0; // a fresh scan of this argument vector
    int option;
    while ((option = getopt_long(argc, argv, "i:o:f:a:r:tcgs:?", long_options, nullptr)) != -1)
        if (!run_option(run, option, optarg ? optarg : "", out))
            return;
    for (int i = optind; i < argc; ++i)
        if (std::string(argv[i]) == "-" && !run_command_mode(run, in, out))
            return;
}

int finish_run(IcfilesRun& run) {
    if (run.changed && !run.output_name.empty() && !run.db.save(run.output_name))
        return TOOL_EXIT_RECORDS_FAILED;
    if (!run.records_intact)
        return TOOL_EXIT_RECORDS_FAILED;
    if (!run.card_intact)
        return TOOL_EXIT_CARD_FAILED;
    return TOOL_EXIT_OK;
}
