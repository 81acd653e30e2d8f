/*
 * Parses icinfo's options with getopt_long and carries each out as it is met. -t, -p, -s and -c
 * only change a RunState, and every report option runs at once with the values set so far. The
 * exit status reflects whether any report succeeded, not whether the last one did.
 */
#include "command_line.h"

#include <getopt.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "messages.h"
#include "reports.h"

namespace {

// Each line goes through the message catalogue separately when printed, and the array length
// decides how many lines there are.
const char* const kUsage[] = {
    "Usage: icinfo <options>",
    "Options:",
    "  -t            |    Print data in in human readable representation.",
    "    --text",
    "  -p            |    Print data in machine readable representation.",
    "    --csv",
    "  -s <start>    |    Specify first record number for next operation,",
    "    --start <start>  starting from 0.",
    "  -c <count>    |    Specify number of records for next operation.",
    "    --count <count>",
    "  -m            |    Print contents of main device log.",
    "    --mainlog",
    "  -i            |    Print contents of integrity control device log.",
    "    --intlog",
    "  -n            |    Print total records count in logs.",
    "    --totals",
    "  -u            |    Print contents of users data base.",
    "    --userdb",
    "  -w            |    Print information of currently logged on user.",
    "    --who",
    "  -k            |    Print information of currently attached AUM.",
    "    --key",
    "  -d            |    Print device identification information.",
    "    --devid",
    "  -? | --help        View this usage information.",
};

// The CSV long option maps to 'p', matching the short string, not to 'c', which is --count.
const option kLongOptions[] = {
    {"text", no_argument, nullptr, 't'},
    {"csv", no_argument, nullptr, 'p'},
    {"start", required_argument, nullptr, 's'},
    {"count", required_argument, nullptr, 'c'},
    {"mainlog", no_argument, nullptr, 'm'},
    {"intlog", no_argument, nullptr, 'i'},
    {"totals", no_argument, nullptr, 'n'},
    {"userdb", no_argument, nullptr, 'u'},
    {"who", no_argument, nullptr, 'w'},
    {"key", no_argument, nullptr, 'k'},
    {"devid", no_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, '?'},
    {nullptr, 0, nullptr, 0},
};

// A decimal argument: leading blanks and a sign, digits up to the first other character, none
// read as 0; values beyond the 32-bit range are held at its ends.
int32_t read_number(const char* text) {
    // Examples: "12abc" gives 12, " -5" gives -5, "abc" gives 0, and "99999999999" is held at
    // INT32_MAX.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The values the options set for the commands after them.
struct RunState {
    // Values apply only to report options that follow them: in "-m -s 5 -m" the first main-log
    // report uses start 0 and the second uses start 5.
    bool csv = false;
    int32_t start = 0;
    // -1 until -c is given; the report functions decide what it means.
    int32_t count = -1;
    bool any_success = false;
};

// Carries out one option; a report command adds its result to the run state.
void run_option(int option, RunState& state, Console& console) {
    bool done = false;
    switch (option) {
    case 't':
        state.csv = false;
        return;
    case 'p':
        state.csv = true;
        return;
    case 's':
        state.start = read_number(optarg);
        return;
    case 'c':
        state.count = read_number(optarg);
        return;
    case 'm':
        done = print_main_log(state.start, state.count, state.csv, console);
        break;
    case 'i':
        done = print_integrity_log(state.start, state.count, state.csv, console);
        break;
    case 'n':
        done = print_totals(state.csv, console);
        break;
    case 'u':
        done = print_user_db(state.start, state.count, state.csv, console);
        break;
    case 'w':
        done = print_current_user(state.csv, console);
        break;
    case 'k':
        done = print_aum_check(console);
        break;
    case 'd':
        done = print_device_id(state.csv, console);
        break;
    // getopt_long returns '?' both for -?/--help and for an unknown option or a missing argument.
    // Either way only the usage is printed and any_success is not touched.
    default:
        print_usage(console);
        return;
    }
    // Once one report succeeds, later failures cannot clear any_success.
    state.any_success = state.any_success || done;
}

} // namespace

void print_usage(Console& console) {
    for (const char* line : kUsage)
        console.out << message(line) << std::endl;
}

int run_icinfo(int argc, char** argv, Console& console) {
    // No arguments at all means there is nothing to run, so the usage is printed and -1 is
    // returned without touching the device.
    if (argc < 2) {
        print_usage(console);
        return -1;
    }
    RunState state;
    optind = 0; // a fresh scan of this argv
    for (int option;
         (option = getopt_long(argc, argv, "tps:c:minuwkd?", kLongOptions, nullptr)) != -1;)
        run_option(option, state, console);
    return state.any_success ? 0 : 1;
}
