// The start-up of every program: arguments from the host, arguments for a child, the language.
#include <host_start.h>
#include <win32_testing.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so each child inherits the variables that Environment set.
extern char** environ;

namespace {

// Sets the variables for the scope (an empty value unsets one) and puts the old values back.
class Environment {
public:
    // Records, for each name, whether it was set and its value before changing it. An empty value
    // unsets the variable instead of setting it empty.
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = {old != nullptr, old ? old : ""};
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // Puts each variable back. A name that was unset before is unset again.
    ~Environment() {
        for (const auto& [name, old] : saved_)
            old.first ? setenv(name.c_str(), old.second.c_str(), 1) : unsetenv(name.c_str());
    }
    // Copying is deleted: a copy would restore the same variables twice, the second time over
    // whatever had been set in between.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // Variable name mapped to whether it was set and its old value.
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

const std::string utf8_documents = "\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD"
                                   "\xD1\x82\xD1\x8B"; // Документы
// The same word as utf8_documents, in the ANSI code page's bytes: argument_from_host turns the one
// into the other under a UTF-8 locale.
const std::string cp1251_documents = "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB";

// One row per case: LC_ALL, LC_CTYPE and LANG values (empty means unset), the argument given by
// the host, and the argument expected after conversion.
struct ArgumentCase {
    const char* name;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    std::string given;
    std::string taken;
};

// The cases show the rule. The first of LC_ALL, LC_CTYPE and LANG that is set decides, and it
// converts only if it names UTF-8, in either spelling. Bytes that are not UTF-8 pass unchanged. A
// character the code page lacks becomes '?'. With no locale variables at all, nothing is
// converted.
TEST(HostStart, ArgumentsFromAUtf8TerminalComeInTheAnsiCodePage) {
    win32::TemporaryPc pc;
    const std::string cut = "C:\\" + utf8_documents + "\\\xD0\xB0\xE2\x82\xAC\xE6\x97\xA5.txt";
    const ArgumentCase cases[] = {
        {"UTF-8 under LANG", "", "", "ru_RU.UTF-8", utf8_documents, cp1251_documents},
        {"utf8 spelled short", "", "", "en_US.utf8", utf8_documents, cp1251_documents},
        {"LC_ALL decides first", "C", "", "ru_RU.UTF-8", utf8_documents, utf8_documents},
        {"LC_CTYPE before LANG", "", "C.UTF-8", "ru_RU.KOI8-R", utf8_documents, cp1251_documents},
        // A letter the code page has, the euro sign it has too, and one it lacks.
        {"default character", "", "", "C.UTF-8", cut,
         "C:\\" + cp1251_documents + "\\\xE0\x88?.txt"},
        {"ANSI bytes pass unchanged", "", "", "C.UTF-8", cp1251_documents, cp1251_documents},
        {"ASCII", "", "", "C.UTF-8", "C:\\list.fdb", "C:\\list.fdb"},
        {"not a UTF-8 host", "", "", "", utf8_documents, utf8_documents},
    };
    // The Environment lives in the loop body, so each case sets its own variables and restores
    // them before the next case.
    for (const ArgumentCase& c : cases) {
        const Environment environment(
            {{"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}});
        EXPECT_EQ(c.taken, argument_from_host(c.given)) << c.name;
    }
}

TEST(HostStart, ArgumentsForAChildComeBackUnchangedThroughItsStartUp) {
    win32::TemporaryPc pc;
    // The round trip must hold under both a UTF-8 host and one with no locale set.
    for (const char* lang : {"C.UTF-8", ""}) {
        const Environment environment({{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", lang}});
        // Ё after С is valid UTF-8 as CP1251 bytes: only the UTF-8 form keeps it apart.
        for (const std::string& ansi :
             {cp1251_documents, std::string("\xD1\xA8"), std::string("a")})
            EXPECT_EQ(ansi, argument_from_host(argument_for_child(ansi))) << lang;
    }
    // Under a UTF-8 host, argument_for_child produces the UTF-8 form of ANSI bytes.
    const Environment environment({{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}});
    EXPECT_EQ(utf8_documents, argument_for_child(cp1251_documents));
}

// The rows show the order. A set LANGUAGE wins even over LC_ALL, and its first entry is taken.
// Otherwise LC_ALL, LC_MESSAGES and LANG decide in that order, with the codeset and @ modifier
// stripped. C, POSIX or nothing gives an empty choice.
TEST(HostStart, OneLanguageRuleForEveryProgram) {
    const struct {
        const char* language;
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* chosen;
    } cases[] = {
        {"ru:en", "C.UTF-8", "", "en_US.UTF-8", "ru"},
        {"", "ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "ru_RU"},
        {"", "", "ru_RU.KOI8-R", "en_US.UTF-8", "ru_RU"},
        {"", "", "", "ru_RU.UTF-8@euro", "ru_RU"},
        {"", "", "", "C.UTF-8", ""},
        {"", "POSIX", "", "ru_RU.UTF-8", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const Environment environment({{"LANGUAGE", c.language},
                                       {"LC_ALL", c.lc_all},
                                       {"LC_MESSAGES", c.lc_messages},
                                       {"LANG", c.lang}});
        EXPECT_EQ(c.chosen, user_interface_language())
            << c.language << "|" << c.lc_all << "|" << c.lc_messages << "|" << c.lang;
    }
}

// Runs a start_echo program with the arguments; what it printed, line ends as "\n".
std::string echo(const char* program, const std::vector<std::string>& arguments) {
    // A pipe for the child's standard output: the spawn action duplicates the write end onto
    // descriptor 1 in the child.
    int out[2];
    EXPECT_EQ(0, pipe(out));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // argv[0] is the program path. The strings stay alive in arguments until the spawn returns;
    // the const_cast only fits posix_spawn's parameter type.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so the read loop sees end of file once the child exits; with
    // it open, read would block forever.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    // Reaps the child only if it was spawned. If the spawn failed, no one writes to the pipe and
    // text stays empty.
    if (spawned == 0)
        waitpid(pid, nullptr, 0);
    // Each CR of a CR LF pair is removed, so the output of console and GUI programs compares
    // alike.
    for (size_t cr; (cr = text.find("\r\n")) != std::string::npos;)
        text.erase(cr, 1);
    return text;
}

// Console tools and GUI programs start alike: the arguments, the language.
TEST(HostStart, EveryProgramsStartUpConvertsItsArgumentsAndChoosesTheLanguage) {
    win32::TemporaryPc pc;
    const Environment environment(
        {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU.UTF-8"}});
    for (const char* program : {START_ECHO_CONSOLE, START_ECHO_GUI}) {
        // Expected lines: the language, then each argument converted. The UTF-8 and the ANSI form
        // both arrive as ANSI bytes, and plain ASCII is unchanged.
        EXPECT_EQ("ru_RU\n" + cp1251_documents + "\n" + cp1251_documents + "\nplain\n",
                  echo(program, {utf8_documents, cp1251_documents, "plain"}))
            << program;
    }
    // Sets LANGUAGE over the outer Environment. The two restore in reverse order at the end of
    // scope, so the original variables come back.
    const Environment chosen(std::map<std::string, std::string>{{"LANGUAGE", "en"}});
    for (const char* program : {START_ECHO_CONSOLE, START_ECHO_GUI})
        EXPECT_EQ("en\n", echo(program, {})) << program;
}

} // namespace
