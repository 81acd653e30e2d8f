// One run of icfiles: the list, where it goes, and what went wrong, carried from the options
// through command mode to the exit status.
#pragma once

#include "file_list_db.h"
#include "list_run.h"

#include <istream>
#include <ostream>
#include <string>

struct IcfilesRun : ListRun {
    IcfilesRun() : ListRun(LIST_SELECTOR_FILES) {}

    bool load_list(const std::string& name) override;
    bool save_list(const std::string& name) override;
    void print_list(std::ostream& out, bool as_text) override;

    FileListDb db;
};

// Carries out the options in command-line order, then runs command mode for each "-" argument
// on the given input until q or its end.
void run_arguments(IcfilesRun& run, int argc, char** argv, std::istream& in, std::ostream& out);

// Runs commands from the input until q (false) or its end (true).
bool run_command_mode(IcfilesRun& run, std::istream& in, std::ostream& out);

// Saves a changed list and gives the exit status.
int finish_run(IcfilesRun& run);
