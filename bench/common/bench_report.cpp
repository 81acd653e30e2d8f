/*
 * Prints benchmark lines to standard output, flushed at once, and keeps one flag across all
 * reports that sets the process's exit status.
 */
#include "bench_report.hpp"

#include <cstdio>

namespace bench {

namespace {
// Starts true, so a run with no reports exits 0; one missed goal keeps it false.
bool all_met = true;
}

void report(const std::string& what, const std::string& figure, const std::string& goal, bool met) {
    std::printf("  %s: %s (goal: %s) %s\n", what.c_str(), figure.c_str(), goal.c_str(),
                met ? "ok" : "MISSED");
    std::fflush(stdout);
    all_met = all_met && met;
}

void note(const std::string& what, const std::string& figure) {
    std::printf("  %s: %s\n", what.c_str(), figure.c_str());
    std::fflush(stdout);
}

std::string figure(double value, const std::string& unit, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text) + (unit.empty() ? "" : " " + unit);
}

int exit_status() {
    return all_met ? 0 : 1;
}

} // namespace bench
