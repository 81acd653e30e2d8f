/*
 * Connects icfiles' options and command-mode commands to its FileListDb. The file-specific cases
 * (-f, -a, -r and the + and - commands) are handled here, and every other case goes to the shared
 * list-tool handlers. Each add or remove passes its result to run.note_change. IcfilesRun's
 * overrides let the shared code load, save and print the list through db.
 */
#include "icfiles_run.h"

#include "messages.h"
#include "record_number.h"
#include "usage.h"

#include <windows.h>

#include <iostream>

namespace {

// getopt_long table. Each long name returns the same character as its short form, and the all-null
// row ends the table.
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

// A colon after a letter in the short-option string means it takes an argument, so i, o, f, a, r
// and s require one.
const ListToolOptions options{"i:o:f:a:r:tcgs:?", long_options};

bool exists(const std::string& name) {
    // Any path whose attributes can be read counts, so a directory also passes.
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Carries out one option; false when option processing has to stop.
bool run_option(IcfilesRun& run, int option, const std::string& argument, std::ostream& out) {
    switch (option) {
    case 'f':
        return open_list_file(run, argument, exists);
    case 'a':
        run.note_change(run.db.add_file(argument));
        return true;
    case 'r': {
        // An argument that remove_option_number cannot accept gives no value, and returning false
        // then stops option processing.
        const auto number = remove_option_number(argument, std::cerr);
        if (!number)
            return false;
        run.note_change(run.db.remove_file(*number));
        return true;
    }
    default:
        return run_shared_option(run, option, argument, out, print_usage);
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
    default:
        return run_shared_command(run, command, argument, out);
    }
}

} // namespace

bool IcfilesRun::load_list(const std::string& name) {
    return db.load(name);
}

bool IcfilesRun::save_list(const std::string& name) {
    return db.save(name);
}

void IcfilesRun::print_list(std::ostream& out, bool as_text) {
    // The files are sorted in db before either format is written, so text and CSV list them in the
    // same order.
    db.sort_files();
    if (as_text)
        print_db_text(out, db);
    else
        print_db_csv(out, db);
}

bool run_command_mode(IcfilesRun& run, std::istream& in, std::ostream& out) {
    return read_command_lines(
        in, out, [&run](char command, const std::string& argument, std::ostream& replies) {
            return run_command(run, command, argument, replies);
        });
}

void run_arguments(IcfilesRun& run, int argc, char** argv, std::istream& in, std::ostream& out) {
    run_list_arguments(
        run, argc, argv, options,
        [&](int option, const std::string& argument) {
            return run_option(run, option, argument, out);
        },
        [&] { return run_command_mode(run, in, out); });
}

int finish_run(IcfilesRun& run) {
    return run.finish();
}
