// Runs the icinfo executable as its own process on the current simulated PC.
#ifndef TESTS_E2E_ICINFO_RUN_PROGRAM_H
#define TESTS_E2E_ICINFO_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramRun {
    int status; // the exit status as the shell sees it (0 to 255)
    std::string out;
    std::string err;
};

// environment: "NAME=value" settings added for this run.
ProgramRun run_icinfo_program(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment = {});

#endif
