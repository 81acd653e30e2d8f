// icinfo's command line: options carried out in command-line order.
#ifndef ICINFO_COMMAND_LINE_H
#define ICINFO_COMMAND_LINE_H

#include "console.h"

// The 25 lines of the usage text.
void print_usage(Console& console);

// Runs the options of argv and returns the exit status: 0 when at least one report succeeded,
// 1 when none did, -1 after the usage when there is no argument.
int run_icinfo(int argc, char** argv, Console& console);

#endif
