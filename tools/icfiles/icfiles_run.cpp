#include "icfiles_run.h"

#include "messages.h"
#include "record_number.h"
#include "usage.h"

#include <windows.h>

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

const ListToolOptions options{"i:o:f:a:r:tcgs:?", long_options};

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
    case 'f':
        open_list_file(run, argument);
        return true;
    case 'a':
        run.note_change(run.db.add_file(argument));
        return true;
    case 'r': {
        const auto number = remove_option_number(argument, std::cerr);
        if (!number)
            return false;
        run.note_change(run.db.remove_file(*number));
        return true;
    }
    case 't':
    case 'c':
        print_list(run, out, option == 't');
        return true;
    default:
        run_shared_option(run, option, argument, out, print_usage);
        return true;
    }
}

CommandOutcome run_command(IcfilesRun& run, char command, const std::string& argument,
                           std::ostream& out) {
    switch (command) {
    case '+': {
        const bool added = run.db.add_file(argument);
        run.note_change(added);
        reply(out, added_reply(added));
        return CommandOutcome::carried_out;
    }
    case '-': {
        const bool removed = run.db.remove_file(parse_command_record_number(argument));
        run.note_change(removed);
        reply(out, removed_reply(removed));
        return CommandOutcome::carried_out;
    }
    case '?':
    case '#':
        print_list(run, out, command == '?');
        out << std::endl;
        return CommandOutcome::carried_out;
    default:
        return run_shared_command(run, command, argument, out);
    }
}

} // namespace

bool run_command_mode(IcfilesRun& run, std::istream& in, std::ostream& out) {
    return read_command_lines(
        in, out, [&run](char command, const std::string& argument, std::ostream& replies) {
            return run_command(run, command, argument, replies);
        });
}

void run_arguments(IcfilesRun& run, int argc, char** argv, std::istream& in, std::ostream& out) {
    run_list_arguments(
        argc, argv, options,
        [&](int option, const std::string& argument) {
            return run_option(run, option, argument, out);
        },
        [&] { return run_command_mode(run, in, out); });
}

int finish_run(IcfilesRun& run) {
    if (run.save_due() && !run.db.save(run.output_name))
        run.records_intact = false;
    return run.exit_code();
}
