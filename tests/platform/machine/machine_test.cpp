/*
 * Tests the machine library and the tavrel-machine program on temporary folders. The tests cover
 * creating a default PC with its drives and card, saving and reopening its configuration, refusing
 * malformed configurations with a reason, and finding or creating the current PC from
 * TAVREL_MACHINE. Library tests call machine::Machine directly; program tests run it through the
 * shell and check its exit status, output and the files left behind.
 */
#include "machine.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a shell command wrote to its standard output.
std::string output_of(const std::string& command) {
    // Only standard output is captured, and the command's own redirections decide what else
    // arrives. A failed popen gives an empty string, and the exit status is dropped.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe))
        out += buffer.data();
    if (pipe)
        pclose(pipe);
    return out;
}

class MachineFolder : public ::testing::Test {
protected:
    // Each test gets a unique folder; tests that set TAVREL_MACHINE rely on TearDown to unset it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrel-machine-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        root = pattern;
    }
    void TearDown() override {
        unsetenv("TAVREL_MACHINE");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(MachineFolder, DefaultPcHoldsAWindowsTreeAndTwoFixedDrives) {
    const machine::Machine pc = machine::Machine::create_default((root / "pc").string());
    for (const char* file : {"Windows/notepad.exe", "Windows/System32/config/SYSTEM",
                             "Windows/System32/config/SOFTWARE", "Users/Administrator/ntuser.dat"})
        EXPECT_TRUE(fs::is_regular_file(pc.drive_dir('C') + "/" + file)) << file;
    // C and D are the two default drives; E is not configured, so drive returns null for it.
    ASSERT_NE(nullptr, pc.drive('C'));
    ASSERT_NE(nullptr, pc.drive('D'));
    EXPECT_EQ("NTFS", pc.drive('C')->file_system);
    EXPECT_EQ("FAT32", pc.drive('D')->file_system);
    EXPECT_EQ(machine::DriveType::fixed, pc.drive('D')->type);
    EXPECT_EQ(nullptr, pc.drive('E'));
    // The card folder holds device.json from the start.
    EXPECT_TRUE(fs::is_regular_file(pc.card_dir() + "/device.json")); // a ready card
    EXPECT_EQ((root / "pc" / "card").string(), pc.card_dir());
}

TEST_F(MachineFolder, ConfigurationSurvivesSaveAndOpen) {
    machine::Machine pc = machine::Machine::create_default((root / "pc").string());
    // OS version 5.1, build 2600; a removable F drive is then added after the default C and D, so
    // it becomes drives[2].
    pc.config().os = {5, 1, 2600, "Service Pack 3"};
    pc.config().drives.push_back(
        {'F', machine::DriveType::removable, "FAT16", 0x1234, false, "USB"});
    pc.config().failing_calls = {{"CheckTokenMembership", 5}};
    pc.config().environment["X"] = "y";
    pc.config().offline_files = {"C:\\old.doc"};
    pc.config().volume_guids["F"] = "{9a0c1e2f-0000-11e0-a000-806e6f6e6963}";
    pc.save();
    // A fresh Machine opened from the same folder sees only what save wrote to disk.
    const machine::Config c = machine::Machine::open(pc.dir()).config();
    EXPECT_EQ(5u, c.os.major);
    EXPECT_EQ("Service Pack 3", c.os.service_pack);
    ASSERT_EQ(3u, c.drives.size());
    EXPECT_EQ(machine::DriveType::removable, c.drives[2].type);
    EXPECT_EQ(0x1234u, c.drives[2].serial);
    EXPECT_FALSE(c.drives[2].raw_access);
    EXPECT_EQ(5u, c.failing_calls.at("CheckTokenMembership"));
    EXPECT_EQ("y", c.environment.at("X"));
    EXPECT_EQ(1u, c.offline_files.count("C:\\old.doc"));
    // The C drive's serial from creation must also come back unchanged.
    EXPECT_EQ(pc.config().drives[0].serial, c.drives[0].serial);
    EXPECT_EQ(pc.config().volume_guids, c.volume_guids);
}

TEST_F(MachineFolder, BadConfigurationIsRefusedWithItsReason) {
    fs::create_directories(root / "pc");
    // floppy is not an accepted drive type, and the error text must name that value.
    std::ofstream(root / "pc" / "config.json")
        << R"({"drives": [{"letter": "C", "type": "floppy"}]})";
    try {
        machine::Machine::open((root / "pc").string());
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("floppy")) << e.what();
    }
}

// Whatever shape a configuration has, opening it either works or gives the reason; none crashes.
TEST_F(MachineFolder, ConfigurationsOfAnyShapeOpenOrGiveTheReason) {
    // 200000 nested brackets at the top level, inside a section and inside an environment value:
    // each must be refused with a reason, not crash.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string deep_section =
        R"({"os": )" + std::string(200000, '{') + std::string(200000, '}') + "}";
    const std::string deep_environment =
        R"({"environment": {"X": )" + std::string(200000, '[') + std::string(200000, ']') + "}}";
    // Also refused: empty and non-object documents, wrongly typed sections, a two-letter drive
    // letter, a non-numeric serial, malformed code pages, a short GUID and a lowercase volume key.
    const std::vector<std::string> refused = {
        deep,
        deep_section,
        deep_environment,
        "",
        "null",
        "[]",
        "5",
        R"({"drives": 5})",
        R"({"drives": [{"letter": "CD"}]})",
        R"({"drives": [{"letter": "C", "serial": "12x"}]})",
        R"({"code_pages": {"ansi": "1251"}})",
        R"({"code_pages": {"ansi": 0}})",
        R"({"code_pages": {"oem": 1250}})",
        R"({"volume_guids": {"C": "{1234}"}})",
        R"({"volume_guids": {"c": "{9a0c1e2f-0000-11e0-a000-806e6f6e6963}"}})",
    };
    fs::create_directories(root / "pc");
    for (const std::string& text : refused) {
        // trunc replaces the previous case's text entirely.
        std::ofstream(root / "pc" / "config.json", std::ios::trunc) << text;
        try {
            machine::Machine::open((root / "pc").string());
            ADD_FAILURE() << "opened: " << text.substr(0, 40);
        } catch (const std::runtime_error& e) {
            // Every refusal message starts with "bad PC configuration: ".
            EXPECT_EQ(std::string(e.what()).rfind("bad PC configuration: ", 0), 0u) << e.what();
        }
    }
    // An os that is not an object and an unknown faults key are not refused; os.major comes out as
    // 6, not the 5 written.
    std::ofstream(root / "pc" / "config.json", std::ios::trunc) << R"({"os": 5, "faults": []})";
    EXPECT_EQ(machine::Machine::open((root / "pc").string()).config().os.major, 6u);
}

TEST_F(MachineFolder, CurrentPcIsCreatedOnFirstUseOnlyInAnEmptyFolder) {
    // current_machine_dir returns the variable's value, and current creates a PC in a folder that
    // does not exist yet.
    setenv("TAVREL_MACHINE", (root / "first").c_str(), 1);
    EXPECT_EQ((root / "first").string(), machine::current_machine_dir());
    const machine::Machine created = machine::Machine::current();
    EXPECT_TRUE(fs::exists(root / "first" / "config.json"));
    fs::create_directories(root / "other");
    std::ofstream(root / "other" / "unrelated.txt") << "keep";
    setenv("TAVREL_MACHINE", (root / "other").c_str(), 1);
    // A folder that already holds other files is refused, and no configuration is written into it.
    EXPECT_THROW(machine::Machine::current(), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "other" / "config.json"));
}

// A creation killed half-way leaves its remains beside the PC's place, never in it: the next
// first use builds the PC whole and clears them away.
TEST_F(MachineFolder, RemainsOfAKilledCreationNeitherBlockNorStay) {
    // Imitates a killed creation: a pc.creating folder beside the target, with a partial
    // config.json.new.
    fs::create_directories(root / "pc.creating" / "drives" / "C");
    std::ofstream(root / "pc.creating" / "config.json.new") << "{\"os\":";
    setenv("TAVREL_MACHINE", (root / "pc").c_str(), 1);
    const machine::Machine created = machine::Machine::current();
    EXPECT_TRUE(fs::is_regular_file(root / "pc" / "config.json"));
    EXPECT_TRUE(fs::is_regular_file(root / "pc" / "card" / "device.json"));
    EXPECT_FALSE(fs::exists(root / "pc" / "config.json.new"));
    EXPECT_FALSE(fs::exists(root / "pc.creating"));
}

TEST_F(MachineFolder, InitRefusesAFolderInUse) {
    const std::string program = TAVREL_MACHINE_PROGRAM;
    const std::string dir = (root / "pc").string();
    // init makes a PC in a new folder; a second init on the same folder exits nonzero, while show
    // on it still works.
    EXPECT_EQ(0, std::system((program + " init " + dir + " >/dev/null").c_str()));
    EXPECT_TRUE(fs::exists(dir + "/config.json"));
    EXPECT_NE(0, std::system((program + " init " + dir + " 2>/dev/null").c_str()));
    setenv("TAVREL_MACHINE", dir.c_str(), 1);
    EXPECT_EQ(0, std::system((program + " show >/dev/null").c_str()));
}

// A mistyped TAVREL_MACHINE shows: the PC made there is announced, once, on standard error, and
// nothing of its making is left beside the folder.
TEST_F(MachineFolder, AFreshPcIsAnnouncedAndLeavesNothingBesideItsFolder) {
    const std::string program = TAVREL_MACHINE_PROGRAM;
    const std::string dir = (root / "typo").string();
    // 2>&1 >/dev/null sends standard error to the pipe and then discards standard output, so only
    // the announcement is captured.
    const std::string show = "TAVREL_MACHINE=" + dir + " " + program + " show 2>&1 >/dev/null";
    EXPECT_EQ(output_of(show), "made a fresh default PC in " + dir + "\n");
    // The second run finds the PC already there and prints nothing.
    EXPECT_EQ(output_of(show), "") << "the PC is there now";
    std::vector<std::string> beside;
    // Only the typo folder may sit in the fixture folder, so no working folder is left beside it.
    for (const auto& entry : fs::directory_iterator(root))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"typo"});
    fs::remove_all(dir);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(MachineFolder, ABareRelativeNameIsAFolderInTheCurrentOne) {
    const std::string program = TAVREL_MACHINE_PROGRAM;
    // Runs inside the fixture folder, so relative names resolve there.
    const std::string in_root = "cd " + root.string() + " && ";
    EXPECT_EQ(
        0,
        std::system((in_root + "TAVREL_MACHINE=pcx " + program + " show >/dev/null 2>&1").c_str()));
    EXPECT_TRUE(fs::is_regular_file(root / "pcx" / "config.json"));
    EXPECT_EQ(0, std::system((in_root + program + " init pcy >/dev/null 2>&1").c_str()));
    EXPECT_TRUE(fs::is_regular_file(root / "pcy" / "config.json"));
    // The trailing slash is dropped and the name is made absolute against the test process's
    // current folder, not the fixture folder.
    setenv("TAVREL_MACHINE", "pcx/", 1);
    EXPECT_EQ(machine::current_machine_dir(), (fs::current_path() / "pcx").string());
}

} // namespace
