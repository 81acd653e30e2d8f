// tavrel-linux as a process: on a missing PC folder and on a fresh PC it loads the module, takes
// the devices' tour, removes the module and saves the card's state; a PC without a card and a
// wrong command line are refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "card_model.h"
#include "card_sd.hpp"
#include "card_state.hpp"
#include "machine.hpp"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TavrelLinux : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tavrel-linux-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        pc_ = folder_ / "pc";
    }
    void TearDown() override { fs::remove_all(folder_); }

    ProgramRun run(const std::string& arguments) {
        const fs::path out = folder_ / "out", err = folder_ / "err";
        const std::string command = "TAVREL_MACHINE='" + pc_.string() +
                                    "' '" TAVREL_LINUX_PROGRAM "' " + arguments + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

    fs::path folder_;
    fs::path pc_;
};

void expect_whole_tour(const ProgramRun& r) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* step :
         {"== insmod tvrl_tpm\n", "<5>tvrl_tpm: using I/O at (0xE000, 0xE100), MEM at 0xFEB00000",
          "== /dev/hw_tpm: device identification\n  serial number ",
          "== /dev/hw_tpm: the current user\n", "== /dev/hw_tpm: user database record 0\n",
          "== /dev/hw_tpm: the main log\n", "== /dev/hw_tpm: the integrity log\n",
          "== /dev/hw_tpm_rng: 32 bytes\n", "== /proc/hw_tpm\nField name,Field value\nID SN,",
          "== rmmod tvrl_tpm\n"})
        EXPECT_NE(r.out.find(step), std::string::npos) << step << "\n" << r.out;
    EXPECT_EQ(r.out.find("the request failed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cannot open"), std::string::npos) << r.out;
}

// The card's state as the run saved it: each log read moved its read position past one record.
void expect_saved_read_positions(const fs::path& pc) {
    struct card* card = card_create();
    ASSERT_EQ(card_load_state(card, machine::Machine::open(pc.string()).card_dir().c_str()), 0);
    EXPECT_EQ(card_model::firmware(card).main_log.position, 1);
    EXPECT_EQ(card_model::firmware(card).integrity_log.position, 1);
    card_destroy(card);
}

TEST_F(TavrelLinux, OnAMissingPcFolderMakesTheDefaultPcAndTakesTheTour) {
    const ProgramRun r = run("tpm");
    expect_whole_tour(r);
    EXPECT_EQ(r.out.rfind("Tavrel-K2 card of the simulated Linux PC in " + pc_.string(), 0), 0u);
    expect_saved_read_positions(pc_);
}

TEST_F(TavrelLinux, OnAFreshPcTakesTheTourAgainAndAgain) {
    machine::Machine::create_default(pc_.string());
    expect_whole_tour(run("tpm"));
    expect_whole_tour(run("tpm"));
    expect_saved_read_positions(pc_);
}

TEST_F(TavrelLinux, APcWithoutACardIsRefused) {
    machine::Machine pc = machine::Machine::create_default(pc_.string());
    pc.config().card_installed = false;
    pc.save();
    const ProgramRun r = run("tpm");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavrel-linux: the PC in " + pc_.string() + " has no card\n");
    EXPECT_EQ(r.out.find("insmod"), std::string::npos);
}

TEST_F(TavrelLinux, AWrongCommandLineGivesTheUsage) {
    for (const char* arguments : {"", "disk", "tpm extra", "disk read 1", "disk read x 1",
                                  "disk read 0 0", "disk write -1", "disk info more"}) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err.rfind("usage: tavrel-linux COMMAND\n", 0), 0u) << arguments;
        EXPECT_EQ(r.out, "");
    }
    const ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tavrel-linux COMMAND\n", 0), 0u);
    EXPECT_FALSE(fs::exists(pc_)) << "no PC is made for a wrong command line";
}

std::string pattern(size_t bytes) {
    std::string s(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        s[i] = char(i * 7 + i / 512);
    return s;
}

TEST_F(TavrelLinux, TheMicroSdDiskIsWrittenAndReadAsAUserWould) {
    machine::Machine pc = machine::Machine::create_default(pc_.string());
    card_model::sd_folder_remove(pc.card_dir());
    ProgramRun info = run("disk info");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\nno card\n"), std::string::npos) << info.out;

    card_model::sd_folder_insert(pc.card_dir(), card_model::SdProfile::sdhc, 64 << 20);
    info = run("disk info");
    EXPECT_EQ(info.status, 0) << info.err;
    for (const char* line :
         {"<6>SDHC card configured, 131072 hardware sectors.\n",
          "/dev/tvrl_sd: 131072 sectors of 512 bytes\n",
          "geometry: 1016 cylinders, 3 heads, 43 sectors per track\n", "read-only: no\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;

    const std::string data = pattern(300 * 512);
    std::ofstream(folder_ / "in", std::ios::binary) << data;
    ProgramRun w = run("disk write 2048 <'" + (folder_ / "in").string() + "'");
    EXPECT_EQ(w.status, 0) << w.err;
    ProgramRun r = run("disk read 2048 300");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, data);
    EXPECT_NE(r.err.find("== insmod tvrl_tpm"), std::string::npos);
    // The image file holds what was written, for every program of the PC.
    std::ifstream image(card_model::sd_folder_image_path(pc.card_dir()), std::ios::binary);
    image.seekg(2048 * 512);
    std::string on_card(data.size(), '\0');
    image.read(&on_card[0], std::streamsize(on_card.size()));
    EXPECT_EQ(on_card, data);
}

TEST_F(TavrelLinux, DiskCommandsThatCannotBeDoneSaySoAndFail) {
    machine::Machine pc = machine::Machine::create_default(pc_.string());
    card_model::sd_folder_remove(pc.card_dir());
    card_model::sd_folder_insert(pc.card_dir(), card_model::SdProfile::sdhc, 1 << 20);
    std::ofstream(folder_ / "odd", std::ios::binary) << std::string(700, 'x');
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"disk write 0 <'" + (folder_ / "odd").string() + "'",
         "tavrel-linux: standard input holds 700 bytes, not a whole number of 512-byte sectors\n"},
        {"disk read 2040 16", "tavrel-linux: sectors 2040 to 2055 are beyond the disk's 2048 "
                              "sectors\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    card_model::sd_folder_protect(pc.card_dir(), true);
    std::ofstream(folder_ / "one", std::ios::binary) << std::string(512, 'x');
    const ProgramRun r = run("disk write 0 <'" + (folder_ / "one").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavrel-linux: cannot open /dev/tvrl_sd: Read-only file system\n"),
              std::string::npos)
        << r.err;
}

} // namespace
