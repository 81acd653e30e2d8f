// Programs run as processes, the way a user or the editors run them, and timed from the start of
// the process to its exit.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Run {
    std::vector<std::string> argv;    // the program first
    std::string input = "/dev/null";  // file given as standard input
    std::string output = "/dev/null"; // file that takes standard output
};

// Seconds from the start of the process to its exit. A program that fails (exit status other
// than 0) or cannot be started ends the benchmark with a message: a figure of a failed run
// would measure nothing.
double run_seconds(const Run& run);

// Seconds a call took.
template <class Fn> double seconds_of(Fn fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The smallest of several runs of fn: the one least disturbed by other work on the machine.
template <class Fn> double best_of(int runs, Fn fn) {
    double best = fn();
    for (int i = 1; i < runs; ++i) {
        const double t = fn();
        if (t < best)
            best = t;
    }
    return best;
}

// The middle of several figures (the mean of the two middle ones for an even count): one run
// disturbed by other work on the machine moves it little.
double median(std::vector<double> figures);

// The medians of measurements run in turns, so that a change of the machine's load during the
// runs weighs on every side of their ratios alike.
template <class... Fns> std::array<double, sizeof...(Fns)> medians_in_turns(int runs, Fns... fns) {
    std::array<std::vector<double>, sizeof...(Fns)> figures;
    for (int i = 0; i < runs; ++i) {
        std::size_t next = 0;
        (figures[next++].push_back(fns()), ...);
    }
    std::array<double, sizeof...(Fns)> medians{};
    for (std::size_t i = 0; i < medians.size(); ++i)
        medians[i] = median(figures[i]);
    return medians;
}

// Writes text into a file, ending the benchmark when it cannot.
void write_file(const std::string& path, const std::string& text);

} // namespace bench
