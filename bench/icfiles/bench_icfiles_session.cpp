// A command-mode session as the file list editor drives it: N adds, then one dump. Prints the
// time per file for N = 10,000 and 100,000 and checks that the cost grows no faster than n log n.
#include "icfiles_run.h"
#include "win32_testing.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The files the session adds, cycled: path resolution on the simulated PC then costs the same
// for every add, and what grows with N is the list itself.
constexpr int FOLDERS = 10;
constexpr int FILES_PER_FOLDER = 100;

std::string file_name(int i) {
    const int file = i % (FOLDERS * FILES_PER_FOLDER);
    return "bench\\folder" + std::to_string(file / FILES_PER_FOLDER) + "\\file" +
           std::to_string(file % FILES_PER_FOLDER) + ".dat";
}

void write_files(const win32::TemporaryPc& pc) {
    for (int i = 0; i < FOLDERS * FILES_PER_FOLDER; ++i) {
        std::string relative = file_name(i);
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        pc.write('C', relative, "x");
    }
}

std::string session_input(int files) {
    std::string input;
    for (int i = 0; i < files; ++i)
        input += "+C:\\" + file_name(i) + "\n";
    return input + "#\nq\n";
}

// Seconds for one session of the given number of adds.
double session_seconds(int files) {
    std::istringstream in(session_input(files));
    std::ostringstream out;
    IcfilesRun run;
    const auto start = std::chrono::steady_clock::now();
    run_command_mode(run, in, out);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (run.db.files().records().size() != static_cast<std::size_t>(files) || !run.records_intact) {
        std::cerr << "the session did not add every file\n";
        std::exit(1);
    }
    return elapsed.count();
}

} // namespace

int main() {
    win32::TemporaryPc pc;
    write_files(pc);
    session_seconds(1000); // warm the volume list and the file system caches
    const int small = 10000;
    const int large = 100000;
    const double small_seconds = session_seconds(small);
    const double large_seconds = session_seconds(large);
    std::printf("icfiles session, %d adds and a dump: %.2f us per file\n", small,
                small_seconds / small * 1e6);
    std::printf("icfiles session, %d adds and a dump: %.2f us per file\n", large,
                large_seconds / large * 1e6);
    const double n_log_n = (large * std::log(double(large))) / (small * std::log(double(small)));
    const double growth = large_seconds / small_seconds;
    std::printf("growth %.2f for ten times the files (n log n allows %.2f)\n", growth, n_log_n);
    // A margin of half again over n log n absorbs timing noise; quadratic growth would be 100.
    if (growth > 1.5 * n_log_n) {
        std::printf("FAIL: the cost grows faster than n log n\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
