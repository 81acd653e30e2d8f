// tavrel-machine's microSD slot commands, run as processes on a PC folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string output; // standard output and error
};

class SdCommands : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrel-machine-sd-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        root = pattern;
        setenv("TAVREL_MACHINE", (root / "pc").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TAVREL_MACHINE");
        fs::remove_all(root);
    }

    static Outcome run(const std::string& args) {
        Outcome r;
        const std::string command = std::string(TAVREL_MACHINE_PROGRAM) + " " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 256> buffer{};
        while (pipe && fgets(buffer.data(), buffer.size(), pipe))
            r.output += buffer.data();
        const int status = pipe ? pclose(pipe) : -1;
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
    EXPECT_EQ(st.st_size, 64 * 1024 * 1024);
    EXPECT_LT(st.st_blocks * 512, 1024 * 1024) << "a fresh PC stays cheap";
}

TEST_F(SdCommands, RemoveInsertAndProtectChangeTheSlot) {
    EXPECT_EQ(run("sd remove").output, "SD card:          none (slot empty)\n");
    const Outcome inserted = run("sd insert mmc 16");
    EXPECT_EQ(inserted.status, 0);
    EXPECT_EQ(inserted.output, "SD card:          mmc, 16 MiB, write protection off\n"
                               "SD image:         " +
                                   image() + "\n");
    EXPECT_EQ(fs::file_size(image()), 16u * 1024 * 1024);
    EXPECT_EQ(run("sd protect on").output.substr(0, 51),
              "SD card:          mmc, 16 MiB, write protection on\n");
    const Outcome shown = run("show");
    EXPECT_NE(shown.output.find("mmc, 16 MiB, write protection on"), std::string::npos);
    run("sd remove");
    EXPECT_EQ(run("sd insert sdsc-4g").output.substr(0, 58),
              "SD card:          sdsc-4g, 4096 MiB, write protection off\n");
}

struct BadCase {
    const char* args;
    int status;
    const char* message;
};

TEST_F(SdCommands, RefusesWhatTheSlotCannotDoAndChangesNothing) {
    const BadCase cases[] = {
        {"sd insert sdhc", 1, "a card is in the slot; remove it first"},
        {"sd insert sdxc", 2, "unknown card profile sdxc"},
        {"sd insert sdsc 0", 1, "holds 1 to 2048 MiB"},
        {"sd insert sdsc 12x", 2, "the size is a number of MiB, not 12x"},
        {"sd protect maybe", 2, "Usage:"},
        {"sd", 2, "Usage:"},
    };
    for (const BadCase& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
    EXPECT_NE(run("show").output.find("sdhc, 64 MiB"), std::string::npos);
    run("sd remove");
    for (const char* args : {"sd remove", "sd protect on"})
        EXPECT_EQ(run(args).status, 1) << args;
}

} // namespace
