// icfiles adding 10,000 and 100,000 distinct files spread over folders of 1,000, every tenth
// name typed in another letter case, in command mode as one process, the list's save included;
// beside `find -printf '%s'` over the same files, each the best of three runs. Goals: the cost per
// file within 3x of find's, and the cost of 100,000 at most 11 times the cost of 10,000.
#include "bench_files.hpp"
#include "bench_process.hpp"
#include "bench_report.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Seconds icfiles takes to add the first count files to a new list and save it, the best of
// three runs as for find.
double icfiles_seconds(const win32::TemporaryPc& pc, int count) {
    const std::string input = pc.machine().dir() + "/adds.txt";
    const std::string output = pc.machine().dir() + "/adds-out.txt";
    bench::write_file(input, bench::add_commands(count));
    const std::string list = "C:\\bench-" + std::to_string(count) + ".fdb";
    return bench::best_of(3, [&] {
        const double seconds =
            bench::run_seconds({{ICFILES_PROGRAM, "-o", list, "-"}, input, output});
        if (bench::successes(output) != count) {
            std::fprintf(stderr, "icfiles did not add every file (%s)\n", output.c_str());
            std::exit(2);
        }
        return seconds;
    });
}

double find_seconds(const win32::TemporaryPc& pc, int count) {
    std::vector<std::string> argv = {"/usr/bin/find"};
    for (const std::string& folder : bench::host_folders(pc, count))
        argv.push_back(folder);
    for (const char* arg : {"-type", "f", "-printf", "%s"})
        argv.push_back(arg);
    return bench::best_of(3, [&] { return bench::run_seconds({argv}); });
}

} // namespace

int main() {
    const int small = 10000;
    const int large = 100000;
    win32::TemporaryPc pc;
    bench::make_files(pc, large);
    double per_file[2];
    double ratio_to_find[2];
    int index = 0;
    for (int count : {small, large}) {
        const double icfiles = icfiles_seconds(pc, count);
        const double find = find_seconds(pc, count);
        per_file[index] = icfiles / count;
        ratio_to_find[index] = icfiles / find;
        bench::note("icfiles, " + std::to_string(count) + " adds and the save",
                    bench::figure(per_file[index] * 1e6, "us per file"));
        bench::note("find -printf '%s', " + std::to_string(count) + " files",
                    bench::figure(find / count * 1e6, "us per file"));
        bench::report("icfiles against find, " + std::to_string(count) + " files",
                      bench::figure(ratio_to_find[index], "x"), "at most 3x",
                      ratio_to_find[index] <= 3.0);
        ++index;
    }
    const double growth = per_file[1] * large / (per_file[0] * small);
    bench::report("icfiles cost of 100,000 files against 10,000", bench::figure(growth, "x"),
                  "at most 11x", growth <= 11.0);
    return bench::exit_status();
}
