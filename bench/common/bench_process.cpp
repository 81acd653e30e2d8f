/*
 * Runs programs as child processes with standard input and output redirected to files, times each
 * from spawn to exit, and gives medians and file writes to the benchmarks. Any failure prints a
 * message and exits with status 2, so no figure of a failed step gets reported.
 */
#include "bench_process.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::exit(2);
}

} // namespace

double run_seconds(const Run& run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens run.input as fd 0 and run.output as fd 1, the output created or truncated
    // with mode 0644.
    posix_spawn_file_actions_addopen(&actions, 0, run.input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Pointers into run.argv's strings, ended by the null that posix_spawn needs; run outlives the
    // spawn, so they stay valid.
    std::vector<char*> argv;
    for (const std::string& arg : run.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The clock starts before the spawn, so the process's start-up is in the figure.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // posix_spawn does not search PATH: argv[0] must be a path, as "/usr/bin/find" is.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail("cannot start " + run.argv[0]);
    int status = -1;
    // Retried until waitpid reports the child's end.
    while (waitpid(pid, &status, 0) < 0) {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // A child ended by a signal fails here as well as one with a nonzero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(run.argv[0] + " failed with status " + std::to_string(status));
    return elapsed.count();
}

double median(std::vector<double> figures) {
    if (figures.empty())
        fail("no figures for a median");
    std::sort(figures.begin(), figures.end());
    const size_t middle = figures.size() / 2;
    // For 3, 1, 2 the sorted middle is 2; for 4, 1, 3, 2 it is (2 + 3) / 2 = 2.5. The vector is
    // taken by value, so the caller's order stays as it was.
    return figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open leaves the stream failed too, so this one check covers both the open and the
    // write.
    if (!out.flush())
        fail("cannot write " + path);
}

} // namespace bench
