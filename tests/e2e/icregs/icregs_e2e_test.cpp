// The real icregs against a fresh simulated PC, through pipes as an administrator's shell or the
// registry list editor sees it.
#include "card_model.h"
#include "card_state.hpp"
#include "code_set_text.hpp"
#include "registry_mounts.hpp"
#include "test_pc.hpp"
#include "tool_process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads an expected output from TEST_DATA_DIR/icregs byte for byte, keeping its CR LF line ends; a
// missing file gives an empty string.
std::string golden(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/icregs/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class IcregsE2eTest : public ::testing::Test {
protected:
    // TAVREL_MACHINE is set last, over any value in env, so every run works on this fixture's PC.
    ToolRun icregs(std::vector<std::string> args, const std::string& input = "",
                   std::map<std::string, std::string> env = {}) {
        env["TAVREL_MACHINE"] = pc.dir();
        return run_tool(ToolInvocation{ICREGS_PATH, "", std::move(args), input, env, false});
    }

    // A key counts as mounted while the PC's registry mount table lists it.
    bool mounted(const std::string& key) {
        return read_registry_mounts(pc.dir()).find_mount(key) != nullptr;
    }

    TestPc pc;
};

TEST_F(IcregsE2eTest, NoArgumentsGiveTheUsage) {
    const ToolRun run = icregs({});
    // The 33 characters are "Usage: icregs <options>\r\n" (25) followed by "Options:" (8).
    EXPECT_EQ(run.out.substr(0, 33), "Usage: icregs <options>\r\nOptions:");
    const std::string last_line =
        "  If command fails, 'Failure: ... ' will be written to stdout.\r\n";
    // This guard keeps the substr below from running on output shorter than the expected line.
    ASSERT_GT(run.out.size(), last_line.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last_line.size()), last_line);
    EXPECT_EQ(run.status, 255);
}

TEST_F(IcregsE2eTest, OnlyAdministratorsMayRunIt) {
    machine::Machine machine = pc.machine();
    // The change is made on the machine's configuration and saved, so the separate tool process
    // reads it.
    machine.config().administrator = false;
    machine.save();
    const ToolRun run = icregs({});
    EXPECT_EQ(run.out,
              "Error: you should have administrator's privileges to run this program.\r\n");
    EXPECT_EQ(run.status, 255);
}

TEST_F(IcregsE2eTest, CommandModeSessionEndsItsDumpWithThreeEmptyLines) {
    pc.write_file("C:\\lists\\readme.txt", "lists live here");
    // Each input line gets one reply in order: the two k lines give "assigned key name", the three
    // lines starting with + or * give "record added", = gives "assigned hive filename", -0 gives
    // "record removed", # gives the dump in two_hives.csv, and q ends the session.
    const ToolRun run = icregs({"-f", "C:\\lists\\r.rdb", "-"},
                               "kHKLM\\SOFTWARE\\velmarion\\ZURUZ\r\n+\r\n+InstallPath\r\n"
                               "=C:\\Users\\Default\\NTUSER.DAT\r\nkControl Panel\\Desktop\r\n"
                               "*Wallpaper\r\n-0\r\n#\r\nq\r\n");
    EXPECT_EQ(run.out, crlf("Success: assigned key name.\n"
                            "Success: record added.\n"
                            "Success: record added.\n"
                            "Success: assigned hive filename.\n"
                            "Success: assigned key name.\n"
                            "Success: record added.\n"
                            "Success: record removed.\n" +
                            golden("two_hives.csv")));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // The first 8 bytes of the saved list are the word REGISTRY.
    EXPECT_EQ(pc.read_file("C:\\lists\\r.rdb").substr(0, 8), "REGISTRY");
    // The hive opened for the = command is unloaded again before the session ends.
    EXPECT_FALSE(mounted("HKEY_USERS\\$$$icregs$$$"));
}

// The catalogue's texts come in the PC's ANSI code page, whatever the host's own locale is.
TEST_F(IcregsE2eTest, RussianRepliesBeginWithSuccess) {
    const ToolRun run =
        icregs({"-"}, "kHKCU\\Environment\r\n+\r\n", {{"LANGUAGE", "ru"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(run.out, cp1251("Успех: имя раздела задано.\r\nУспех: запись добавлена.\r\n"));
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(IcregsE2eTest, TheUsageTextIsTranslated) {
    const ToolRun run = icregs({"-?"}, "", {{"LANGUAGE", "ru"}});
    // rfind with position 0 returns 0 only when the output starts with the given text.
    EXPECT_EQ(run.out.rfind(cp1251("Использование: icregs <параметры>\r\nПараметры:\r\n"), 0), 0u)
        << run.out;
    const std::string last_line =
        cp1251("  Если команда не выполнена, в stdout пишется 'Неудача: ... '.\r\n");
    ASSERT_GT(run.out.size(), last_line.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last_line.size()), last_line);
}

TEST_F(IcregsE2eTest, AStaleMountOfAnEarlierRunIsUnloaded) {
    // This mount entry looks like one left behind by an earlier run, and the -t run must unload
    // it.
    update_registry_mounts(pc.dir(), [](RegistryMountTable& table) {
        table.mounts.push_back({"HKEY_USERS\\$$$icregs$$$", "C:\\Users\\Default\\NTUSER.DAT"});
        return true;
    });
    const ToolRun run = icregs({"-t"});
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(mounted("HKEY_USERS\\$$$icregs$$$"));
}

TEST_F(IcregsE2eTest, StoresTheRegistryListLocationAndReadsItBack) {
    const std::string list = "C:\\Users\\Administrator\\ic-registry.rdb";
    // The list is created first, so that -s stores the location of a file that exists.
    ASSERT_EQ(icregs({"-f", list, "-k", "HKLM\\SOFTWARE\\velmarion", "-a"}).status, 0);
    const ToolRun stored = icregs({"-s", list});
    EXPECT_EQ(stored.out, "File location saved in device.\r\n");
    EXPECT_EQ(stored.status, 0) << stored.err;

    // The card's state is read straight from the PC's card file and released before the checks.
    struct card* card = card_create();
    ASSERT_EQ(card_load_state(card, (pc.dir() + "/card").c_str()), 0);
    const card_model::ListLocation registry = card_model::firmware(card).registry_list;
    const card_model::ListLocation files = card_model::firmware(card).file_list;
    card_destroy(card);
    EXPECT_EQ(registry.fs_type, 3);
    EXPECT_EQ(registry.fs_codepage, 250);
    // The drive is recorded by its serial; the path is kept without the drive letter and with
    // forward slashes, so C:\Users\Administrator\ic-registry.rdb is stored as
    // Users/Administrator/ic-registry.rdb.
    EXPECT_EQ(registry.fs_serial, pc.serial('C'));
    EXPECT_STREQ(reinterpret_cast<const char*>(registry.file_path.data()),
                 "Users/Administrator/ic-registry.rdb");
    EXPECT_EQ(files.fs_type, 0); // the file list's location is another one

    const ToolRun read = icregs({"-g"});
    EXPECT_EQ(read.out, list + "\r\n");
    EXPECT_EQ(read.status, 0) << read.err;
}

// Runs that add to one list at the same time queue for it, as icfiles runs do: every add that
// reports success is in the list afterwards.
TEST_F(IcregsE2eTest, RunsAtOnceOnOneListLoseNoAdd) {
    // Five rounds of four simultaneous adds of the same key make 20 adds, so the dump must name
    // velmarion exactly 20 times.
    constexpr int ROUNDS = 5;
    constexpr int RUNS = 4;
    const std::string list = "C:\\Users\\Administrator\\shared.rdb";
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<ToolInvocation> runs(
            RUNS, ToolInvocation{ICREGS_PATH,
                                 "",
                                 {"-f", list, "-k", "HKLM\\SOFTWARE\\velmarion", "-a"},
                                 "",
                                 {{"TAVREL_MACHINE", pc.dir()}}});
        for (const ToolRun& run : run_tools_together(runs))
            ASSERT_EQ(run.status, 0) << run.err;
    }
    const ToolRun dump = icregs({"-f", list, "-c"});
    size_t records = 0;
    // Each search resumes one character past the last match, so every occurrence is counted.
    for (size_t at = dump.out.find("velmarion"); at != std::string::npos;
         at = dump.out.find("velmarion", at + 1))
        ++records;
    EXPECT_EQ(records, size_t{ROUNDS * RUNS}) << dump.out;
}

} // namespace
