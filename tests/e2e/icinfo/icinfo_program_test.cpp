// The icinfo program as the viewer runs it: its own process, text-mode streams, its catalogue,
// the driver and the card of the simulated PC.
#include <gtest/gtest.h>
#include <win32_testing.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "card_pc.h"
#include "record_builder.h"
#include "run_program.h"

namespace {

// The host's own locale does not reach the program: its texts come in the PC's ANSI code page.
const std::vector<std::string> kRussian = {"LANGUAGE=ru", "LC_ALL=C.UTF-8"};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a terminal shows of the program's standard output, as the UTF-8 it displays.
std::string shown_on_terminal(const std::vector<std::string>& arguments) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "no terminal";
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), ICINFO_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(terminal, STDOUT_FILENO);
        execv(ICINFO_PATH, argv.data());
        _exit(127);
    }
    close(terminal);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)
        shown.append(buffer, static_cast<size_t>(n));
    waitpid(child, nullptr, 0);
    close(master);
    return shown;
}

} // namespace

// On the default PC a new user's terminal shows the card's Cyrillic names as written: the console
// shows the code page the tool writes from Vista on.
TEST(IcinfoProgram, ATerminalOfTheDefaultPcShowsTheNamesAsWritten) {
    CardPc pc;
    pc.edit([](card_model::Firmware&) {});
    const std::string shown = shown_on_terminal({"-p", "-w"});
    EXPECT_TRUE(contains(shown, ";Корнилов;Андрей;Викторович;akornilov;")) << shown;
}

TEST(IcinfoProgram, WithoutArgumentsPrintsTheUsageWithCrLfAndExitsWithMinusOne) {
    win32::TemporaryPc pc;
    const ProgramRun run = run_icinfo_program({});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out.substr(0, 25), "Usage: icinfo <options>\r\n");
    EXPECT_EQ(run.err, "");
}

TEST(IcinfoProgram, ReportsEndTheirLinesWithCrLf) {
    CardPc pc;
    pc.edit([](card_model::Firmware& fw) {
        fw.main_log.records.resize(4);
        fw.integrity_log.records.resize(2);
    });
    const ProgramRun run = run_icinfo_program({"-p", "-n", "-s", "9", "-m"});
    EXPECT_EQ(run.out, "Main log records count;Integrity log records count\r\n4;2\r\n");
    EXPECT_EQ(run.err, "Error: too big starting record number specified.\r\n");
    EXPECT_EQ(run.status, 0);
}

TEST(IcinfoProgram, SpeaksRussianWithTheCatalogue) {
    CardPc pc;
    pc.edit([](card_model::Firmware&) {});
    const ProgramRun usage = run_icinfo_program({"-t", "-?"}, kRussian);
    const std::string first_line = cp1251("Использование: icinfo <параметры>\r\n");
    EXPECT_EQ(usage.out.substr(0, first_line.size()), first_line);

    const ProgramRun user = run_icinfo_program({"-p", "-w"}, kRussian);
    EXPECT_TRUE(contains(user.out, cp1251("Идентификатор АНП;Фамилия;Имя;Отчество;Логин;")))
        << user.out;
    EXPECT_TRUE(contains(user.out, cp1251(";27;2;НЕТ;ДА;ДА;ДА\r\n"))) << user.out;

    const ProgramRun too_big = run_icinfo_program({"-s", "1001", "-u"}, kRussian);
    EXPECT_EQ(too_big.out, cp1251("Ошибка: указан слишком большой номер первой записи.\r\n"));
    EXPECT_EQ(too_big.status, 1);
}

// The counts of both logs stand in one column, after a dot leader, in either language (a byte a
// character: ASCII, or CP1251 for Russian).
TEST(IcinfoProgram, TheLogCountsLineUpInEachLanguage) {
    CardPc pc;
    pc.edit([](card_model::Firmware& fw) {
        fw.main_log.records.resize(4);
        fw.integrity_log.records.resize(2);
    });
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"LANGUAGE=en"}, kRussian}) {
        const std::string out = run_icinfo_program({"-n"}, environment).out;
        const size_t first_end = out.find("\r\n");
        ASSERT_NE(first_end, std::string::npos) << out;
        const size_t second_end = out.find("\r\n", first_end + 2);
        ASSERT_NE(second_end, std::string::npos) << out;
        const std::string first = out.substr(0, first_end);
        const std::string second = out.substr(first_end + 2, second_end - first_end - 2);
        EXPECT_EQ(first.size(), second.size()) << out;
        EXPECT_EQ(first.substr(first.size() - 5), "... 4") << out;
        EXPECT_EQ(second.substr(second.size() - 5), "... 2") << out;
    }
}

struct CodePageCase {
    unsigned os_major;
    std::string (*encoded)(const std::string& utf8_text);
};

// One line holds the card's names and the catalogue's texts in one code page: the ANSI code page
// from Vista on, the console's CP866 before (an XP console left as it came).
TEST(IcinfoProgram, CardNamesAndCatalogueTextsShareTheCodePage) {
    for (const CodePageCase& c : {CodePageCase{6, cp1251}, CodePageCase{5, cp866}}) {
        CardPc pc;
        pc.edit([](card_model::Firmware&) {});
        pc.configure([&c](machine::Config& config) {
            config.os.major = c.os_major;
            if (c.os_major == 5)
                config.console_output_code_page = 866;
        });
        const ProgramRun run = run_icinfo_program({"-p", "-w"}, kRussian);
        EXPECT_TRUE(contains(run.out, c.encoded(";Корнилов;Андрей;Викторович;akornilov;27;2;"
                                                "НЕТ;ДА;ДА;ДА\r\n")))
            << c.os_major << ": " << run.out;
    }
}

// Before Vista the console shows CP866, and the tool writes the card's texts as they are.
TEST(IcinfoProgram, BeforeVistaNamesAndMessagesStayInCp866) {
    CardPc pc;
    pc.edit([](card_model::Firmware&) {});
    pc.configure([](machine::Config& config) {
        config.os.major = 5;
        config.console_output_code_page = 866;
    });
    const ProgramRun run = run_icinfo_program({"-w", "-c", "1", "-m"});
    EXPECT_TRUE(contains(run.out, cp866("User last name .............. Корнилов\r\n")));
    EXPECT_TRUE(contains(run.out, cp866("[00001]: АПМДЗ переведен в режим инсталляции\r\n")));
}
