// The PC's own programs run as processes, the way a user meets them: on a PC folder of their
// own, standard output and standard error caught apart.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pc_programs {

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch folder with the place of a PC (pc_) that the program's TAVREL_MACHINE names.
class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(const char* program) : program_(program) {}
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  (std::filesystem::path(program_).filename().string() + "-test-" +
                   std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        pc_ = folder_ / "pc";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs the program with these arguments (shell words, redirections among them) after the
    // shell commands of before (a limit, a trap).
    ProgramRun run(const std::string& arguments, const std::string& before = "") {
        const std::filesystem::path out = folder_ / "out", err = folder_ / "err";
        const std::string command = before + "TAVREL_MACHINE='" + pc_.string() + "' '" + program_ +
                                    "' " + arguments + " >'" + out.string() + "' 2>'" +
                                    err.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }
    // A file of the scratch folder holding bytes, for a program's standard input.
    std::string input(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return "<'" + (folder_ / name).string() + "'";
    }

    std::string program_;
    std::filesystem::path folder_;
    std::filesystem::path pc_;
};

// Bytes whose every sector differs from its neighbours'.
inline std::string sector_pattern(size_t bytes) {
    std::string s(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        s[i] = char(i * 7 + i / 512);
    return s;
}

} // namespace pc_programs
