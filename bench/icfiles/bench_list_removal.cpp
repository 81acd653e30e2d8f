// icfiles removing 20,000 records, by number in a shuffled order, from a list of 100,000 in
// command mode as one process, the save included; beside a process that loads the list with
// icfiles' own units and saves it unchanged. Goal: the removals within 2x of the load and save.
//
// bench_list_removal copy LIST OUTPUT is that process.
#include "bench_files.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"
#include "icfiles_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int records = 100000;
constexpr int removals = 20000;

std::string removal_commands() {
    std::vector<int> numbers;
    for (int i = 0; i < removals; ++i)
        numbers.push_back(i * (records / removals));
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(13));
    std::string input;
    for (int number : numbers)
        input += "-" + std::to_string(number) + "\n";
    return input + "q\n";
}

void check_successes(const std::string& output, int wanted) {
    if (bench::successes(output) != wanted) {
        std::fprintf(stderr, "icfiles did not do every command (%s)\n", output.c_str());
        std::exit(2);
    }
}

// Loads the list and saves it unchanged under another name.
int copy_list(const std::string& list, const std::string& output) {
    IcfilesRun run;
    return run.load_list(list) && run.save_list(output) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "copy")
        return copy_list(argv[2], argv[3]);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 2;
    win32::TemporaryPc pc;
    bench::make_files(pc, records);
    const std::string dir = pc.machine().dir();
    const std::string list = "C:\\bench.fdb";
    const std::string copy = "C:\\bench-copy.fdb";
    bench::write_file(dir + "/adds.txt", bench::add_commands(records));
    bench::run_seconds({{ICFILES_PROGRAM, "-o", list, "-"}, dir + "/adds.txt", dir + "/out.txt"});
    check_successes(dir + "/out.txt", records);

    bench::write_file(dir + "/removals.txt", removal_commands());
    const double removing = bench::best_of(3, [&] {
        const double seconds = bench::run_seconds({{ICFILES_PROGRAM, "-i", list, "-o", copy, "-"},
                                                   dir + "/removals.txt",
                                                   dir + "/out.txt"});
        check_successes(dir + "/out.txt", removals);
        return seconds;
    });
    const double unchanged = bench::best_of(3, [&] {
        return bench::run_seconds({{self, "copy", list, copy}});
    });
    bench::note("20,000 removals from 100,000 records, with the save",
                bench::figure(removing, "s", 3));
    bench::note("load and save of the 100,000 records unchanged", bench::figure(unchanged, "s", 3));
    const double ratio = removing / unchanged;
    bench::report("removals against the load and save", bench::figure(ratio, "x"), "at most 2x",
                  ratio <= 2.0);
    return bench::exit_status();
}
