// What the two list tools leave in the folder of the list they work on, run as processes on a
// fresh PC: after any run, successful or not, the folder holds the user's own files and the
// list, nothing of the tools' own.
#include "test_pc.hpp"
#include "tool_process.hpp"

#include <gtest/gtest.h>

#include "host_path.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ListTool {
    const char* name;
    const char* program;
    // The files the user keeps there are readme.txt and the sub folder, which the test writes
    // before each run.
    std::string list;                // in C:\lists, which the user keeps a note and a folder in
    std::vector<std::string> add;    // an add that succeeds
    std::vector<std::string> refuse; // an add that fails
    std::string session;             // command-mode input with an add
};

// icregs names a key with -k and then adds it with a bare -a.
const std::vector<ListTool> TOOLS = {
    {"icfiles",
     ICFILES_PATH,
     "C:\\lists\\a.fdb",
     {"-a", "C:\\Windows\\notepad.exe"},
     {"-a", "C:\\none.exe"},
     "+C:\\Windows\\notepad.exe\r\nq\r\n"},
    {"icregs",
     ICREGS_PATH,
     "C:\\lists\\a.rdb",
     {"-k", "HKLM\\SOFTWARE\\velmarion", "-a"},
     {"-k", "HKLM\\SOFTWARE\\none", "-a"},
     "kHKLM\\SOFTWARE\\velmarion\r\n+\r\nq\r\n"},
};

// A folder where a list is expected, so -o or -f naming it must fail.
const std::string FOLDER = "C:\\lists\\sub";
const std::string IN_A_MISSING_FOLDER = "C:\\lists\\missing\\a.lst";

// Captureless lambdas in CASES convert to the args function pointer.
struct RunCase {
    const char* name;
    std::vector<std::string> (*args)(const ListTool& tool);
    int status;
    bool list_made;
    bool silent; // neither output has a byte
};

std::vector<std::string> joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// -o onto a folder fails without a byte of output, and the add or session behind it doesn't run.
// -f onto a folder does write a message.
const std::vector<RunCase> CASES = {
    {"an add",
     [](const ListTool& t) {
         return joined({"-f", t.list}, t.add);
     },
     0, true, false},
    {"a refused add",
     [](const ListTool& t) {
         return joined({"-f", t.list}, t.refuse);
     },
     254, false, false},
    {"a session",
     [](const ListTool& t) {
         return std::vector<std::string>{"-f", t.list, "-"};
     },
     0, true, false},
    {"-o onto a folder",
     [](const ListTool&) {
         return std::vector<std::string>{"-o", FOLDER};
     },
     254, false, true},
    {"-o onto a folder, then an add",
     [](const ListTool& t) {
         return joined({"-o", FOLDER}, t.add);
     },
     254, false, true},
    {"-o onto a folder, then a session",
     [](const ListTool&) {
         return std::vector<std::string>{"-o", FOLDER, "-"};
     },
     254, false, true},
    {"-f onto a folder, then an add",
     [](const ListTool& t) {
         return joined({"-f", FOLDER}, t.add);
     },
     254, false, false},
    {"-o into a missing folder, then an add",
     [](const ListTool& t) {
         return joined({"-o", IN_A_MISSING_FOLDER}, t.add);
     },
     254, false, false},
};

// Sorted, so that the comparison doesn't depend on the order the directory lists its entries.
std::vector<std::string> names_in(const std::string& windows_folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host_path(windows_folder)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ListFolder, HoldsOnlyTheUsersFilesAfterAnyRun) {
    for (const ListTool& tool : TOOLS) {
        for (const RunCase& c : CASES) {
            const std::string what = std::string(tool.name) + ", " + c.name;
            TestPc pc;
            pc.write_file("C:\\lists\\readme.txt", "lists live here");
            pc.write_file(FOLDER + "\\keep.txt", "kept");
            const ToolRun run = run_tool(ToolInvocation{
                tool.program, "", c.args(tool), tool.session, {{"TAVREL_MACHINE", pc.dir()}}});
            EXPECT_EQ(run.status, c.status) << what << ": " << run.out << run.err;
            if (c.silent)
                EXPECT_EQ(run.out + run.err, "") << what;
            std::vector<std::string> expected = {"readme.txt", "sub"};
            if (c.list_made)
                expected.push_back(fs::path(host_path(tool.list)).filename().string());
            std::sort(expected.begin(), expected.end());
            // Had the missing folder been created, "missing" would show up here beside readme.txt
            // and sub.
            EXPECT_EQ(names_in("C:\\lists"), expected) << what;
            EXPECT_EQ(names_in(FOLDER), std::vector<std::string>{"keep.txt"}) << what;
        }
    }
}
