// tavrel-machine's microSD slot commands, run as processes on a PC folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// status stays -1 when the program could not be started or did not exit normally.
struct Outcome {
    int status = -1;
    std::string output; // standard output and error
};

class SdCommands : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, and TAVREL_MACHINE names a pc subfolder that does
    // not exist yet, so the first command makes a default PC there.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrel-machine-sd-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why pattern is read back afterwards.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        root = pattern;
        setenv("TAVREL_MACHINE", (root / "pc").c_str(), 1);
    }
    // Unsets the variable so it does not reach other tests in the same process.
    void TearDown() override {
        unsetenv("TAVREL_MACHINE");
        fs::remove_all(root);
    }

    // standard_error: where the program's standard error goes, in the shell's words.
    static Outcome run(const std::string& args, const char* standard_error = "2>&1") {
        // The command runs through the shell: args are split on spaces, and the redirection comes
        // last. With 2>&1 both streams are read; with 2>/dev/null only standard output is read.
        Outcome r;
        const std::string command =
            std::string(TAVREL_MACHINE_PROGRAM) + " " + args + " " + standard_error;
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 256> buffer{};
        // A line longer than the buffer arrives in pieces, which concatenate to the same text.
        while (pipe && fgets(buffer.data(), buffer.size(), pipe))
            r.output += buffer.data();
        const int status = pipe ? pclose(pipe) : -1;
        // Only a normal exit gives its exit code; a failed popen or a killed program gives -1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::string image() const { return (root / "pc" / "card" / "microsd.img").string(); }

    fs::path root;
};

TEST_F(SdCommands, ADefaultPcHasASparse64MibSdhcCard) {
    const Outcome r = run("show");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("SD card:          sdhc, 64 MiB, write protection off\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("SD image:         " + image() + "\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(image().c_str(), &st), 0);
    // The image has an apparent size of 64 MiB.
    EXPECT_EQ(st.st_size, 64 * 1024 * 1024);
    // st_blocks counts 512-byte units, so less than 1 MiB allocated means the image file is
    // sparse.
    EXPECT_LT(st.st_blocks * 512, 1024 * 1024) << "a fresh PC stays cheap";
}

TEST_F(SdCommands, RemoveInsertAndProtectChangeTheSlot) {
    // The first command of a test also prints the notice that a default PC was made, on standard
    // error, which run merges into the output.
    EXPECT_EQ(run("sd remove").output, "made a fresh default PC in " + (root / "pc").string() +
                                           "\nSD card:          none (slot empty)\n");
    const Outcome inserted = run("sd insert mmc 16");
    EXPECT_EQ(inserted.status, 0);
    EXPECT_EQ(inserted.output, "SD card:          mmc, 16 MiB, write protection off\n"
                               "SD image:         " +
                                   image() + "\n");
    EXPECT_EQ(fs::file_size(image()), 16u * 1024 * 1024);
    // 51 is exactly the length of the first line including its newline, so anything printed after
    // it is ignored.
    EXPECT_EQ(run("sd protect on").output.substr(0, 51),
              "SD card:          mmc, 16 MiB, write protection on\n");
    const Outcome shown = run("show");
    EXPECT_NE(shown.output.find("mmc, 16 MiB, write protection on"), std::string::npos);
    run("sd remove");
    // Without a size, sdsc-4g gives 4096 MiB; 58 is again the length of the first line.
    EXPECT_EQ(run("sd insert sdsc-4g").output.substr(0, 58),
              "SD card:          sdsc-4g, 4096 MiB, write protection off\n");
}

// status 1 marks a request that the slot's state or limits refuse, and 2 marks a bad command line;
// message must occur somewhere in the combined output.
struct BadCase {
    const char* args;
    int status;
    const char* message;
};

TEST_F(SdCommands, RefusesWhatTheSlotCannotDoAndChangesNothing) {
    // The first case relies on the default card still being in the slot.
    const BadCase cases[] = {
        {"sd insert sdhc", 1, "a card is in the slot; remove it first"},
        {"sd insert sdxc", 2, "unknown card profile sdxc"},
        {"sd insert sdsc 0", 1, "holds 1 to 2048 MiB"},
        {"sd insert sdsc 12x", 2, "the size is a number of MiB, not 12x"},
        {"sd protect maybe", 2, "usage: tavrel-machine COMMAND"},
        {"sd", 2, "usage: tavrel-machine COMMAND"},
    };
    for (const BadCase& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
    // After all the refusals, the default card is unchanged.
    EXPECT_NE(run("show").output.find("sdhc, 64 MiB"), std::string::npos);
    run("sd remove");
    // With the slot empty, both removing and protecting are refused with status 1.
    for (const char* args : {"sd remove", "sd protect on"})
        EXPECT_EQ(run(args).status, 1) << args;
}

// A slot file a person broke is a microSD fault: the rest of the PC shows, and the card can
// always be pulled out, after which the slot works again.
TEST_F(SdCommands, AMalformedSlotFileIsAFaultThatARemovalMends) {
    // The first show creates the PC and its slot file, which is then overwritten with truncated
    // JSON.
    ASSERT_EQ(run("show").status, 0);
    const std::string slot_file = (root / "pc" / "card" / "microsd.json").string();
    std::ofstream(slot_file) << "{\"inserted\": tru";
    const Outcome shown = run("show");
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.output.find("SD card:          microSD fault: " + slot_file + " is malformed"),
              std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("Drive C:"), std::string::npos);
    EXPECT_EQ(run("sd protect on").status, 1);
    EXPECT_EQ(run("sd insert sdsc").status, 1) << "the card the file meant may be in the slot";
    const Outcome removed = run("sd remove");
    EXPECT_EQ(removed.status, 0);
    // Removal prints the empty slot and no fault, and a new card can be inserted afterwards.
    EXPECT_EQ(removed.output, "SD card:          none (slot empty)\n");
    EXPECT_EQ(run("sd insert sdsc 8").status, 0);
}

// Help is asked for: standard output, status 0; a wrong command line: standard error, status 2.
TEST_F(SdCommands, HelpGoesToStandardOutputAndAWrongCommandLineToStandardError) {
    for (const char* help : {"--help", "-h"}) {
        // 2>/dev/null keeps only standard output, so the help text must appear there.
        const Outcome r = run(help, "2>/dev/null");
        EXPECT_EQ(r.status, 0) << help;
        // rfind with position 0 checks that the output starts with the usage line.
        EXPECT_EQ(r.output.rfind("usage: tavrel-machine COMMAND\n", 0), 0u) << help << r.output;
        EXPECT_NE(r.output.find("  -h, --help  "), std::string::npos) << r.output;
    }
    for (const char* wrong : {"", "--helpme", "show extra", "sd protect"}) {
        // With standard error discarded nothing is left, so each wrong command line writes its
        // usage text only to standard error; the empty command line counts as wrong too.
        EXPECT_EQ(run(wrong, "2>/dev/null").output, "") << wrong;
        const Outcome r = run(wrong);
        EXPECT_EQ(r.status, 2) << wrong;
        EXPECT_EQ(r.output.rfind("usage: tavrel-machine COMMAND\n", 0), 0u) << wrong << r.output;
    }
}

// Every line of `show` has its value in one column; a PC without the card lists no microSD.
TEST_F(SdCommands, ShowLinesUpAndListsNoSlotWithoutTheCard) {
    // Creates the PC so that its config.json exists to be read and edited.
    ASSERT_EQ(run("show").status, 0);
    const std::string config = (root / "pc" / "config.json").string();
    std::string text;
    {
        std::ifstream in(config);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string installed_key = "\"card_installed\": true";
    ASSERT_NE(text.find(installed_key), std::string::npos) << text;
    for (bool installed : {true, false}) {
        // The first pass checks the default PC; the second rewrites card_installed as false in the
        // file and checks again.
        if (!installed)
            std::ofstream(config) << text.replace(text.find(installed_key), installed_key.size(),
                                                  "\"card_installed\": false");
        const Outcome shown = run("show");
        ASSERT_EQ(shown.status, 0) << shown.output;
        std::istringstream lines(shown.output);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            // Labels are padded to 18 columns, so index 17 must be the last padding space and
            // index 18 the first character of the value.
            ASSERT_GT(line.size(), 18u) << line;
            EXPECT_EQ(line[17], ' ') << line;
            EXPECT_NE(line[18], ' ') << line;
        }
        EXPECT_GT(count, 10);
        // When the card is installed, the first "SD " must be the SD card line, so no other SD
        // line comes before it; without the card there is none.
        EXPECT_EQ(shown.output.find("SD "),
                  installed ? shown.output.find("SD card:") : std::string::npos)
            << shown.output;
        EXPECT_NE(
            shown.output.find(installed ? "Card:             installed" : "Card:             none"),
            std::string::npos);
    }
}

} // namespace
