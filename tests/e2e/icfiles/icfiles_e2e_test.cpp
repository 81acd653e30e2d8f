// The real icfiles against a fresh simulated PC, through pipes as an administrator's shell or the
// file list editor sees it.
#include "code_set_text.hpp"
#include "test_pc.hpp"
#include "tool_process.hpp"

#include <gtest/gtest.h>

#include "host_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// The dump of an empty list: two header lines, each followed by a blank line. It is written with
// "\n" ends and compared through crlf.
const std::string EMPTY_DUMP = "VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n\n"
                               "FileNo;VolNo;Filename\n\n";

class IcfilesE2eTest : public ::testing::Test {
protected:
    ToolRun icfiles(std::vector<std::string> args, const std::string& input = "",
                    bool combine_outputs = false, std::map<std::string, std::string> env = {}) {
        // Set last, so it replaces any TAVREL_MACHINE in the env a test passes.
        env["TAVREL_MACHINE"] = pc.dir();
        return run_tool(
            ToolInvocation{ICFILES_PATH, "", std::move(args), input, env, combine_outputs});
    }

    // The change is made to the PC's config and then applied to the PC before the tool runs.
    template <typename Change> void change_pc(Change change) {
        change(pc.config());
        pc.apply();
    }

    TestPc pc;
};

} // namespace

TEST_F(IcfilesE2eTest, NoArgumentsGiveTheUsage) {
    const ToolRun run = icfiles({});
    // The usage goes to standard output, and the run ends with status 255.
    EXPECT_EQ(run.out.substr(0, 34), "Usage: icfiles <options>\r\nOptions:");
    const std::string last_line =
        "   If command fails, 'Failure: ... ' will be written to stdout.\r\n";
    ASSERT_GT(run.out.size(), last_line.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last_line.size()), last_line);
    EXPECT_EQ(run.status, 255); // -1
}

TEST_F(IcfilesE2eTest, OnlyAdministratorsMayRunIt) {
    change_pc([](machine::Config& config) { config.administrator = false; });
    // The refusal comes before any option runs, so the list named by -f gets no content.
    const ToolRun run = icfiles({"-f", "C:\\list.fdb", "-a", "C:\\Windows\\notepad.exe"});
    EXPECT_EQ(run.out,
              "Error: you should have administrator's privileges to run this program.\r\n");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(pc.read_file("C:\\list.fdb"), "");
}

TEST_F(IcfilesE2eTest, CommandModeSessionThroughAPipe) {
    // The note makes C:\lists exist, so the list can be saved there.
    pc.write_file("C:\\lists\\readme.txt", "lists live here");
    const ToolRun run =
        icfiles({"-f", "C:\\lists\\a.fdb", "-"},
                "#\r\n+C:\\Windows\\notepad.exe\r\n+C:\\none.exe\r\n-5\r\n#\r\nq\r\n#\r\n", true);
    EXPECT_EQ(run.combined,
              crlf(EMPTY_DUMP + "Success: record added.\n"
                                "Error: can't resolve file path.\nFailure: no record added.\n"
                                "Error: file record with specified index (5) wasn't found.\n"
                                "Failure: no record removed.\n"
                                "VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                                "0;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;1\n\n"
                                "FileNo;VolNo;Filename\n0;0;Windows\\notepad.exe\n\n"));
    EXPECT_EQ(run.status, 254); // -2: an add and a removal failed; the list is saved all the same
    EXPECT_EQ(pc.read_file("C:\\lists\\a.fdb").substr(0, 8), "FILETSIL");
}

TEST_F(IcfilesE2eTest, EndOfInputEndsCommandModeAndASecondDashFindsNothing) {
    // "#" without a line end is still run; end of input then closes the first "-", and the second
    // "-" reads nothing, so the output is exactly one dump.
    const ToolRun run = icfiles({"-", "-"}, "#");
    EXPECT_EQ(run.out, crlf(EMPTY_DUMP));
    EXPECT_EQ(run.status, 0);
}

TEST_F(IcfilesE2eTest, QuitEndsTheRunsCommandMode) {
    // After "q", the second "-" doesn't start a session, so the "#" behind it is never read.
    const ToolRun run = icfiles({"-", "-"}, "q\r\n#\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
}

TEST_F(IcfilesE2eTest, TwoVolumesWithOneSerialEndTheRun) {
    change_pc([](machine::Config& config) { config.drives[0].serial = config.drives[1].serial; });
    pc.write_file("C:\\lists\\old.fdb", "keep");
    // The check comes before any option runs: -t prints nothing, and -o leaves the old list's
    // content as it was.
    const ToolRun run =
        icfiles({"-o", "C:\\lists\\old.fdb", "-a", "C:\\Windows\\notepad.exe", "-t"});
    EXPECT_EQ(run.err, "Error: volumes with duplicated SN detected (C:\\ and D:\\).\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 252); // -4
    EXPECT_EQ(pc.read_file("C:\\lists\\old.fdb"), "keep");
}

TEST_F(IcfilesE2eTest, FatVolumesShowTheirThirtyTwoBitSerial) {
    pc.write_file("D:\\data\\a.txt", "a");
    const ToolRun run = icfiles({"-a", "D:\\data\\a.txt", "-c"});
    // A FAT volume's serial is padded with zeros to 16 hex digits, like an NTFS one.
    EXPECT_EQ(run.out, crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                            "0;FAT32;CP866;0000000062A41F3C;D:\\;1\n\n"
                            "FileNo;VolNo;Filename\n0;0;data\\a.txt\n"));
    EXPECT_EQ(run.status, 0);
}

TEST_F(IcfilesE2eTest, UnderWow64TheRealSystemFolderIsListed) {
    // The 32-bit tool would otherwise see SysWOW64, which holds no config folder.
    const ToolRun run = icfiles({"-a", "C:\\Windows\\System32\\config\\SYSTEM", "-c"});
    EXPECT_NE(run.out.find("0;0;Windows\\System32\\config\\SYSTEM\r\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.status, 0);
}

// Without LANGUAGE the language is that of LC_ALL, LC_MESSAGES or LANG, the first set.
TEST_F(IcfilesE2eTest, TheLanguageOfTheLocaleWhenLanguageIsUnset) {
    // All four are taken out of the test's environment before a case's own settings go in, so each
    // case sees only what it names.
    const std::vector<std::string> unset{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const std::string russian = cp1251("Ошибка: неверный аргумент параметра -r.\r\n");
    const std::string english = "Error: wrong argument specified to -r option.\r\n";
    // LANG gives way to LC_MESSAGES, LC_MESSAGES and LANG give way to LC_ALL, and LANGUAGE
    // outranks all of them. A C locale gives English.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
        {{{"LANG", "ru_RU.UTF-8"}}, russian},
        {{{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}}, russian},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, english},
        {{{"LANGUAGE", "en"}, {"LANG", "ru_RU.UTF-8"}}, english},
        {{{"LANG", "C.UTF-8"}}, english},
    };
    for (const auto& [env, expected] : cases) {
        ToolInvocation invocation{ICFILES_PATH, "", {"-", "-r", "x"}, "", env, false, unset};
        invocation.env["TAVREL_MACHINE"] = pc.dir();
        // A map iterates in name order, so the label is the value of the alphabetically first
        // variable; in the second case that is LANG, with "en_US.UTF-8".
        EXPECT_EQ(run_tool(invocation).err, expected) << env.begin()->second;
    }
}

// A Cyrillic path typed in a UTF-8 terminal reaches the tool in the PC's ANSI code page.
TEST_F(IcfilesE2eTest, AUtf8ArgumentFromTheTerminalNamesTheFile) {
    pc.write_file(cp1251("C:\\Документы\\отчёт.txt"), "report");
    // An LC_ALL that is set but empty counts as unset, so LANG makes the terminal's text UTF-8.
    // The source literal is UTF-8, while the file on the PC was written in cp1251.
    const ToolRun run = icfiles({"-f", "C:\\list.fdb", "-a", "C:\\Документы\\отчёт.txt", "-t"}, "",
                                false, {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}});
    EXPECT_NE(run.out.find(cp1251("Документы\\отчёт.txt")), std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
}

// The catalogue's texts come in the PC's ANSI code page, whatever the host's own locale is.
TEST_F(IcfilesE2eTest, RussianCatalogue) {
    const ToolRun run =
        icfiles({"-", "-r", "x"}, "#\n!\n", false, {{"LANGUAGE", "ru"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(run.err, cp1251("Ошибка: неверный аргумент параметра -r.\r\n"));
    EXPECT_EQ(run.out, "");
    const ToolRun session = icfiles({"-"}, "#\n!\n", false, {{"LANGUAGE", "ru"}});
    // In a session, an unknown request is answered on standard output.
    EXPECT_EQ(session.out,
              cp1251(crlf("№ тома;Тип ФС;Кодировка ФС;Серийный номер ФС;Устройство;Файлы\n\n"
                          "№ файла;№ тома;Имя файла\n\n"
                          "Ошибка: неизвестный запрос '!'.\n")));
}

// Runs that add to one list at the same time queue for it: every add that reports success is in
// the list afterwards.
TEST_F(IcfilesE2eTest, RunsAtOnceOnOneListLoseNoAdd) {
    constexpr int ROUNDS = 10;
    constexpr int RUNS = 4;
    const std::string list = "C:\\lists\\shared.fdb";
    pc.write_file("C:\\lists\\readme.txt", "lists live here");
    std::vector<std::string> names;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<ToolInvocation> runs;
        for (int run = 0; run < RUNS; ++run) {
            const std::string name = "data\\f" + std::to_string(round) + "_" + std::to_string(run);
            pc.write_file("C:\\" + name, name);
            names.push_back(name);
            runs.push_back(ToolInvocation{ICFILES_PATH,
                                          "",
                                          {"-f", list, "-a", "C:\\" + name},
                                          "",
                                          {{"TAVREL_MACHINE", pc.dir()}}});
        }
        // Each round starts its four runs at once; the first failed run stops the test.
        for (const ToolRun& run : run_tools_together(runs))
            ASSERT_EQ(run.status, 0) << run.err;
    }
    const ToolRun dump = icfiles({"-f", list, "-c"});
    // All 40 files sit on C's volume, volume 0, so each must appear as ";0;" plus its name.
    for (const std::string& name : names)
        EXPECT_NE(dump.out.find(";0;" + name + "\r\n"), std::string::npos) << name;
}

// Runs that name one list in different ways queue for it all the same, and leave nothing of
// their queueing beside it.
TEST_F(IcfilesE2eTest, RunsAtOnceOnOneListSpeltApartLoseNoAdd) {
    constexpr int ROUNDS = 5;
    // Case, slash direction, a relative form and a ".." step differ, but all must resolve to the
    // one list.
    const std::vector<std::string> spellings = {"C:\\lists\\shared.fdb", "c:/LISTS/SHARED.FDB",
                                                "lists\\shared.fdb",
                                                "C:\\lists\\sub\\..\\Shared.fdb"};
    pc.write_file("C:\\lists\\readme.txt", "lists live here");
    std::vector<std::string> names;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<ToolInvocation> runs;
        for (size_t run = 0; run < spellings.size(); ++run) {
            const std::string name = "data\\f" + std::to_string(round) + "_" + std::to_string(run);
            pc.write_file("C:\\" + name, name);
            names.push_back(name);
            runs.push_back(ToolInvocation{ICFILES_PATH,
                                          "",
                                          {"-f", spellings[run], "-a", "C:\\" + name},
                                          "",
                                          {{"TAVREL_MACHINE", pc.dir()}}});
        }
        for (const ToolRun& run : run_tools_together(runs))
            ASSERT_EQ(run.status, 0) << run.err;
    }
    const ToolRun dump = icfiles({"-f", spellings[0], "-c"});
    for (const std::string& name : names)
        EXPECT_NE(dump.out.find(";0;" + name + "\r\n"), std::string::npos) << name;
    std::vector<std::string> in_folder; // in lower case: the first run chose the list's case
    for (const auto& entry : std::filesystem::directory_iterator(host_path("C:\\lists"))) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        in_folder.push_back(name);
    }
    std::sort(in_folder.begin(), in_folder.end());
    // Exactly one list and the note: no copy per spelling, and no lock or temporary file beside
    // it.
    EXPECT_EQ(in_folder, (std::vector<std::string>{"readme.txt", "shared.fdb"}));
}
