// One run of icregs: the list, where it goes, the current key and hive file, and what went
// wrong, carried from the options through command mode to the exit status.
#pragma once

#include "list_run.h"
#include "registry_list_db.h"

#include <istream>
#include <ostream>
#include <string>

struct IcregsRun : ListRun {
    IcregsRun() : ListRun(LIST_SELECTOR_REGISTRY) {}

    bool load_list(const std::string& name) override;
    bool save_list(const std::string& name) override;
    void print_list(std::ostream& out, bool as_text) override;

    RegistryListDb db;
    std::string key_name;
    std::string hive_name;
    bool quit = false;
};

// Carries out the options in command-line order, then runs command mode for each "-" argument
// on the given input until q or its end.
void run_arguments(IcregsRun& run, int argc, char** argv, std::istream& in, std::ostream& out);

// Runs commands from the input until q or its end.
void run_command_mode(IcregsRun& run, std::istream& in, std::ostream& out);

// Saves a changed list and gives the exit status.
int finish_run(IcregsRun& run);
