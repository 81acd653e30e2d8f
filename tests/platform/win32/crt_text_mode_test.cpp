#include <win32_testing.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs the test program with the given standard input and output descriptors.
int run_echo(int in, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    char* argv[] = {const_cast<char*>(CRT_ECHO), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CRT_ECHO, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return status;
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

int pipe_with(const std::string& content) {
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    EXPECT_EQ(static_cast<ssize_t>(content.size()), write(fds[1], content.data(), content.size()));
    close(fds[1]);
    return fds[0];
}

struct PipeRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the test program with standard input, output and error on pipes.
PipeRun run_through_pipes(const std::string& input) {
    const int in = pipe_with(input);
    int out[2], err[2];
    EXPECT_EQ(0, pipe(out));
    EXPECT_EQ(0, pipe(err));
    PipeRun run;
    run.status = run_echo(in, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    run.out = read_all(out[0]);
    run.err = read_all(err[0]);
    close(in);
    close(out[0]);
    close(err[0]);
    return run;
}

TEST(CrtTextMode, LineEndsThroughPipes) {
    win32::TemporaryPc pc;
    const PipeRun run = run_through_pipes("one\r\ntwo\nthree\rfour\r\n\r\nlast");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("C:\\Program Files\\Tavrel\\crt_echo\r\n"
              "[one]\r\n[two]\r\n[three\rfour]\r\n[]\r\n[last]\r\n"
              "\x8F\xE0\xA8\xA2\xA5\xE2\r\n"
              "code set CP1251\r\n",
              run.out);
    EXPECT_EQ("to error\r\n", run.err);
}

TEST(CrtTextMode, LineEndSplitBetweenTwoReadsIsOneLineEnd) {
    win32::TemporaryPc pc;
    const std::string first(4095, 'a'); // the CR ends the first read of 4096 bytes
    const PipeRun run = run_through_pipes(first + "\r\nb");
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.out.find("\r\n[" + first + "]\r\n[b]\r\n"));
}

struct LocaleCase {
    unsigned ansi_code_page;
    const char* code_set;
};

const LocaleCase locale_cases[] = {
    {1251, "CP1251"}, {1252, "CP1252"}, {866, "IBM866"}, {20866, "KOI8-R"}, {65001, "UTF-8"},
};

// The program's locale follows the PC's ANSI code page, not the host's settings.
TEST(CrtLocale, TheProgramsLocaleHasTheCodeSetOfTheAnsiCodePage) {
    win32::TemporaryPc pc;
    const char* host_setting = std::getenv("LC_ALL");
    const std::string saved = host_setting ? host_setting : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const LocaleCase& c : locale_cases) {
        pc.config().ansi_code_page = c.ansi_code_page;
        pc.apply();
        const PipeRun run = run_through_pipes("");
        EXPECT_NE(std::string::npos, run.out.find(std::string("code set ") + c.code_set + "\r\n"))
            << c.ansi_code_page << ": " << run.out;
    }
    if (host_setting)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(CrtTextMode, TerminalShowsConsoleTextAsUtf8AndTakesTypedTextInTheConsoleCodePage) {
    win32::TemporaryPc pc;
    pc.config().console_output_code_page = 866; // the console a fresh Windows opens
    pc.apply();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Typed on the terminal in UTF-8: a Cyrillic word, a line end, then the end of input.
    const std::string typed = "\xD0\x9C\xD0\xB8\xD1\x80\n\x04";
    ASSERT_EQ(static_cast<ssize_t>(typed.size()), write(master, typed.data(), typed.size()));
    ASSERT_EQ(0, run_echo(terminal, terminal, terminal));
    close(terminal);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)
        shown.append(buffer, static_cast<size_t>(n));
    // The program got the word in CP866 and wrote it back; the console text the program wrote
    // in CP866 is shown in UTF-8.
    EXPECT_NE(std::string::npos, shown.find("[\xD0\x9C\xD0\xB8\xD1\x80]")) << shown;
    EXPECT_NE(std::string::npos, shown.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"))
        << shown;
    close(master);
}

} // namespace
