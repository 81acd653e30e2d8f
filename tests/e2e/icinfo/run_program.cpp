/*
 * Runs the icinfo executable in a forked child whose standard output and error go to two files in
 * a temporary folder named after the test process, then waits for the child and reads both files
 * back into a ProgramRun. The folder is removed once both files are read, so each run starts
 * without the output of the one before.
 */
#include "run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the CR LF line ends that the tests compare byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ProgramRun run_icinfo_program(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("icinfo-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto out_path = folder / "out";
    const auto err_path = folder / "err";
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        // The settings change only the child's environment, so they never reach the test process
        // or later runs.
        for (const std::string& setting : environment)
            ::putenv(const_cast<char*>(setting.c_str()));
        // Exit status 126 marks a failed redirection and 127 a failed exec, so neither can be
        // mistaken for the other.
        if (!std::freopen(out_path.c_str(), "wb", stdout) ||
            !std::freopen(err_path.c_str(), "wb", stderr))
            ::_exit(126);
        std::vector<char*> argv = {const_cast<char*>(ICINFO_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(ICINFO_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
                   read_file(err_path)};
    std::filesystem::remove_all(folder);
    return run;
}
