// tavrel-linux as a process: on a missing PC folder and on a fresh PC it loads the module, takes
// the devices' tour, removes the module and saves the card's state; a PC without a card and a
// wrong command line are refused; the microSD disk is used as a Linux user uses it, and fails
// as a disk fails.
#include "../program_run.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "card_model.h"
#include "card_sd.hpp"
#include "card_state.hpp"
#include "machine.hpp"

namespace fs = std::filesystem;
using pc_programs::ProgramRun;
using pc_programs::sector_pattern;

namespace {

class TavrelLinux : public pc_programs::ProgramTest {
protected:
    TavrelLinux() : ProgramTest(TAVREL_LINUX_PROGRAM) {}
    // A PC whose slot holds a fresh SDHC card of this size.
    machine::Machine pc_with_card(uint64_t bytes) {
        machine::Machine pc = machine::Machine::create_default(pc_.string());
        card_model::sd_folder_remove(pc.card_dir());
        card_model::sd_folder_insert(pc.card_dir(), card_model::SdProfile::sdhc, bytes);
        return pc;
    }
};

// The tour's answers on standard output, the kernel's log on standard error.
void expect_whole_tour(const ProgramRun& r) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* step :
         {"== /dev/hw_tpm: device identification\n  serial number ",
          "== /dev/hw_tpm: the current user\n", "== /dev/hw_tpm: user database record 0\n",
          "== /dev/hw_tpm: the main log\n", "== /dev/hw_tpm: the integrity log\n",
          "== /dev/hw_tpm_rng: 32 bytes\n", "== /proc/hw_tpm\nField name,Field value\nID SN,"})
        EXPECT_NE(r.out.find(step), std::string::npos) << step << "\n" << r.out;
    for (const char* line :
         {"== insmod tvrl_tpm\n", "<5>tvrl_tpm: using I/O at (0xE000, 0xE100), MEM at 0xFEB00000",
          "== rmmod tvrl_tpm\n"}) {
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
        EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find("the request failed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cannot open"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("tavrel-linux:"), std::string::npos) << r.err;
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
    EXPECT_EQ(r.err.rfind("made a fresh default PC in " + pc_.string() + "\n", 0), 0u) << r.err;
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
    for (const char* arguments :
         {"", "disk", "tpm extra", "disk read 1", "disk read x 1", "disk read 0 0", "disk write -1",
          "disk info more", "disk read 18446744073709551616 1", "--helpme"}) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err.rfind("usage: tavrel-linux COMMAND\n", 0), 0u) << arguments;
        EXPECT_EQ(r.out, "");
    }
    for (const char* help : {"--help", "-h"}) {
        const ProgramRun r = run(help);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: tavrel-linux COMMAND\n", 0), 0u);
        EXPECT_NE(r.out.find("\n  -h, --help  "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(pc_)) << "no PC is made for a wrong command line";
}

TEST_F(TavrelLinux, TheMicroSdDiskIsWrittenAndReadAsAUserWould) {
    machine::Machine pc = machine::Machine::create_default(pc_.string());
    card_model::sd_folder_remove(pc.card_dir());
    ProgramRun info = run("disk info");
    EXPECT_EQ(info.status, 1) << "no medium, as blockdev says";
    EXPECT_EQ(info.out, "");
    EXPECT_NE(info.err.find("tavrel-linux: no card: /dev/tvrl_sd does not exist\n"),
              std::string::npos)
        << info.err;

    card_model::sd_folder_insert(pc.card_dir(), card_model::SdProfile::sdhc, 64 << 20);
    info = run("disk info");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "/dev/tvrl_sd: 131072 sectors of 512 bytes\n"
                        "size: 67108864 bytes (64 MiB)\n"
                        "geometry: 1016 cylinders, 3 heads, 43 sectors per track\n"
                        "read-only: no\n");
    EXPECT_NE(info.err.find("<6>SDHC card configured, 131072 hardware sectors.\n"),
              std::string::npos)
        << info.err;

    const std::string data = sector_pattern(300 * 512);
    ProgramRun w = run("disk write 2048 " + input("in", data));
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "");
    EXPECT_NE(w.err.find("== insmod tvrl_tpm"), std::string::npos);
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
    machine::Machine pc = pc_with_card(1 << 20);
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"disk write 0 " + input("odd", std::string(700, 'x')),
         "tavrel-linux: standard input holds 700 bytes, not a whole number of 512-byte sectors\n"},
        {"disk read 2040 16", "tavrel-linux: sectors 2040 to 2055 are beyond the disk's 2048 "
                              "sectors\n"},
        {"disk read 18446744073709551615 2", "tavrel-linux: sectors 18446744073709551615 on, 2 "
                                             "of them, are beyond the disk's 2048 sectors\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    card_model::sd_folder_protect(pc.card_dir(), true);
    const ProgramRun r = run("disk write 0 " + input("one", std::string(512, 'x')));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavrel-linux: cannot open /dev/tvrl_sd: Read-only file system\n"),
              std::string::npos)
        << r.err;
}

// Closed standard descriptors are opened on /dev/null first: the card's lock file, opened later,
// is never taken for standard input.
TEST_F(TavrelLinux, AClosedStandardInputIsEmpty) {
    pc_with_card(1 << 20);
    const ProgramRun r = run("disk write 0 <&-");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavrel-linux: standard input holds 0 bytes"), std::string::npos) << r.err;
}

// The image cannot take the blocks (a file-size limit stands in for a full host disk): the
// driver's retries of the card's data errors run out and the write fails.
TEST_F(TavrelLinux, AWriteTheCardImageCannotStoreFails) {
    machine::Machine pc = pc_with_card(64 << 20);
    const std::string data = sector_pattern(64 * 512);
    const ProgramRun r =
        run("disk write 32768 " + input("in", data), "trap '' XFSZ; ulimit -f 8192; ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tavrel-linux: write at sector 32768 failed"), std::string::npos) << r.err;
    const ProgramRun back = run("disk read 32768 64");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, std::string(data.size(), '\0')) << "nothing is reported stored";
}

// A card whose image cannot be opened for writing is in the slot but unusable: the disk
// commands fail naming the image, while the rest of the card works; a slot file a person broke
// is a microSD fault alike.
TEST_F(TavrelLinux, AnUnusableMicroSdIsAFaultThatLeavesTheRestOfTheCardWorking) {
    machine::Machine pc = pc_with_card(1 << 20);
    const std::string image = card_model::sd_folder_image_path(pc.card_dir());
    fs::remove(image);
    fs::create_directory(image);
    ProgramRun info = run("disk info");
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("tavrel-linux: microSD fault: can't open the card image " + image +
                            ": Is a directory\n"),
              std::string::npos)
        << info.err;
    ProgramRun tour = run("tpm");
    EXPECT_EQ(tour.status, 0) << tour.err;
    EXPECT_NE(tour.err.find("tavrel-linux: microSD fault: "), std::string::npos);

    std::ofstream(pc.card_dir() + "/microsd.json") << "{\"inserted\": tru";
    tour = run("tpm");
    EXPECT_EQ(tour.status, 0) << tour.err;
    EXPECT_NE(tour.err.find("tavrel-linux: microSD fault: " + pc.card_dir() +
                            "/microsd.json is malformed"),
              std::string::npos)
        << tour.err;
    EXPECT_NE(tour.out.find("== /dev/hw_tpm: device identification"), std::string::npos);
    EXPECT_EQ(run("disk info").status, 1);
}

} // namespace
