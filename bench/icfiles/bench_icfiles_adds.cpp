// icfiles adding 10,000 and 100,000 distinct files spread over folders of 1,000, every tenth
// name typed in another letter case, in command mode as one process, the list's save included;
// beside `find -printf '%s'` over the same files. Goals: the cost per file within 4x of find's,
// each the best of five runs (every add resolves its path with three look-ups, which puts the
// floor near 3x), and the cost of 100,000 at most 11 times the cost of 10,000, as the median of
// the five runs' ratios, so that one disturbed run neither passes nor fails it.
#include "bench_files.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int runs = 5;

// Seconds icfiles takes to add the first count files to a new list and save it.
double icfiles_seconds(const win32::TemporaryPc& pc, int count) {
    const std::string input = pc.machine().dir() + "/adds.txt";
    const std::string output = pc.machine().dir() + "/adds-out.txt";
    bench::write_file(input, bench::add_commands(count));
    const std::string list = "C:\\bench-" + std::to_string(count) + ".fdb";
    const double seconds = bench::run_seconds({{ICFILES_PROGRAM, "-o", list, "-"}, input, output});
    if (bench::successes(output) != count) {
        std::fprintf(stderr, "icfiles did not add every file (%s)\n", output.c_str());
        std::exit(2);
    }
    return seconds;
}

double find_seconds(const win32::TemporaryPc& pc, int count) {
    std::vector<std::string> argv = {"/usr/bin/find"};
    for (const std::string& folder : bench::host_folders(pc, count))
        argv.push_back(folder);
    for (const char* arg : {"-type", "f", "-printf", "%s"})
        argv.push_back(arg);
    return bench::best_of(runs, [&] { return bench::run_seconds({argv}); });
}

} // namespace

int main() {
    const int small = 10000;
    const int large = 100000;
    win32::TemporaryPc pc;
    bench::make_files(pc, large);
    std::vector<double> small_runs;
    std::vector<double> large_runs;
    std::vector<double> growths;
    for (int run = 0; run < runs; ++run) {
        small_runs.push_back(icfiles_seconds(pc, small));
        large_runs.push_back(icfiles_seconds(pc, large));
        growths.push_back(large_runs.back() / small_runs.back());
    }
    for (const auto& [count, seconds] :
         {std::make_pair(small, small_runs), std::make_pair(large, large_runs)}) {
        const double icfiles = *std::min_element(seconds.begin(), seconds.end());
        const double find = find_seconds(pc, count);
        const double ratio = icfiles / find;
        bench::note("icfiles, " + std::to_string(count) + " adds and the save",
                    bench::figure(icfiles / count * 1e6, "us per file"));
        bench::note("find -printf '%s', " + std::to_string(count) + " files",
                    bench::figure(find / count * 1e6, "us per file"));
        bench::report("icfiles against find, " + std::to_string(count) + " files",
                      bench::figure(ratio, "x"), "at most 4x", ratio <= 4.0);
    }
    const double growth = bench::median(growths);
    bench::report("icfiles cost of 100,000 files against 10,000, median of " +
                      std::to_string(runs) + " runs",
                  bench::figure(growth, "x"), "at most 11x", growth <= 11.0);
    return bench::exit_status();
}
