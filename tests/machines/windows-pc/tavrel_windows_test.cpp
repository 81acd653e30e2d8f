// tavrel-windows as a process: the microSD disk as a Windows program uses "\\.\PhysicalDrive1",
// every sector number checked against the disk, every short or failed transfer a failure.
#include "../program_run.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "card_sd.hpp"
#include "machine.hpp"

namespace fs = std::filesystem;
using pc_programs::ProgramRun;
using pc_programs::sector_pattern;

namespace {

// The disk's last sector is 131071, and the tests below probe the bound from both sides of it.
constexpr uint64_t card_bytes = 64 << 20; // 131072 sectors

// Each test gets a default PC whose slot holds a fresh SDHC card of card_bytes. image names that
// card's image file, so a test can check the bytes the program left there directly.
class TavrelWindows : public pc_programs::ProgramTest {
protected:
    TavrelWindows() : ProgramTest(TAVREL_WINDOWS_PROGRAM) {}
    // The base SetUp must run first: it makes the scratch folder and sets pc_, which
    // create_default needs. Removing the default card and then inserting one gives a card of
    // card_bytes whatever the default slot held.
    void SetUp() override {
        ProgramTest::SetUp();
        // Held by pointer because the Machine can only be made here, after pc_ is known, not in
        // the constructor.
        pc = std::make_unique<machine::Machine>(machine::Machine::create_default(pc_.string()));
        card_model::sd_folder_remove(pc->card_dir());
        card_model::sd_folder_insert(pc->card_dir(), card_model::SdProfile::sdhc, card_bytes);
        image = card_model::sd_folder_image_path(pc->card_dir());
    }
    // A read that reaches past the image's end leaves the rest of the string as the '\0' it was
    // filled with. So bytes a failed write never stored read back as zeros.
    std::string image_bytes(uint64_t offset, size_t size) const {
        std::ifstream in(image, std::ios::binary);
        in.seekg(std::streamoff(offset));
        std::string bytes(size, '\0');
        in.read(&bytes[0], std::streamsize(size));
        return bytes;
    }

    std::unique_ptr<machine::Machine> pc;
    std::string image;
};

// 2^55 sectors of 512 bytes are 2^64 bytes: a product formed before the check wraps to sector 0.
TEST_F(TavrelWindows, SectorNumbersOffTheDiskAreRefusedBeforeAnythingMoves) {
    // A distinct pattern over sectors 0 and 1, written without truncating the image. A refused
    // request whose byte offset wrapped to 0 would overwrite it.
    const std::string table = sector_pattern(2 * 512);
    std::fstream(image, std::ios::binary | std::ios::in | std::ios::out) << table;
    // Two sectors of 'x' as standard input, 1024 bytes.
    const std::string two = input("two", std::string(2 * 512, 'x'));
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"disk write 36028797018963968 " + two,
         "2 sectors from sector 36028797018963968 do not lie on the disk's 131072 sectors"},
        {"disk read 36028797018963968 1", "1 sectors from sector 36028797018963968 do not lie"},
        {"disk read 0 36028797018963968", "36028797018963968 sectors from sector 0 do not lie"},
        {"disk write 131072 " + two, "2 sectors from sector 131072 do not lie"},
        {"disk write 131071 " + two, "2 sectors from sector 131071 do not lie"},
        {"disk read 131072 1", "1 sectors from sector 131072 do not lie"},
        {"disk read 18446744073709551615 2", "do not lie on the disk's 131072 sectors"},
    };
    // Every refusal exits 1 and prints nothing on standard output. 18446744073709551615 is the
    // largest uint64_t, so adding 2 sectors to it overflows.
    for (const Case& c : cases) {
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n" << r.err;
    }
    // Sectors 0 and 1 still hold the pattern, so no case wrapped and wrote there.
    EXPECT_EQ(image_bytes(0, table.size()), table) << "the partition table's sectors";
    // The last sector is accepted, which shows the bound is exact: 131071 + 1 = 131072. Its bytes
    // lie at offset card_bytes - 512 = 67108352.
    const ProgramRun last = run("disk write 131071 " + input("one", sector_pattern(512)));
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.out, "wrote 1 sectors at sector 131071\n");
    EXPECT_EQ(image_bytes(card_bytes - 512, 512), sector_pattern(512));
    const ProgramRun back = run("disk read 131071 1");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, sector_pattern(512));
}

// Exit 2 with the usage on standard error for a wrong command line; "tpm" is among the wrong ones
// here. Help exits 0 with the usage on standard output.
TEST_F(TavrelWindows, AWrongCommandLineGivesTheUsage) {
    for (const char* arguments : {"", "disk", "disk read 0 0", "disk read 1", "disk read x 1",
                                  "disk write -1", "disk info more", "tpm", "--helpme"}) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err.rfind("usage: tavrel-windows COMMAND\n", 0), 0u) << arguments << r.err;
        EXPECT_EQ(r.out, "") << arguments;
    }
    for (const char* help : {"--help", "-h"}) {
        const ProgramRun r = run(help);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: tavrel-windows COMMAND\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\n  -h, --help  "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// With the card removed, the drive is absent, and opening it fails with Win32 error 2.
TEST_F(TavrelWindows, DiskInfoWithoutACardFails) {
    card_model::sd_folder_remove(pc->card_dir());
    const ProgramRun r = run("disk info");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot open \\\\.\\PhysicalDrive1: Win32 error 2 (no such drive)"),
              std::string::npos)
        << r.err;
}

// "<&-" closes standard input. The program reads it as 0 bytes and refuses the write with exit 1.
TEST_F(TavrelWindows, AClosedStandardInputIsEmpty) {
    const ProgramRun r = run("disk write 0 <&-");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavrel-windows: standard input holds 0 bytes"), std::string::npos)
        << r.err;
}

// The trap ignores the file-size signal, so the process sees failing writes instead of being
// killed. Sector 32768 begins at byte 16777216, past the ulimit cap.
TEST_F(TavrelWindows, AWriteTheCardImageCannotStoreFails) {
    const std::string data = sector_pattern(64 * 512);
    const ProgramRun r =
        run("disk write 32768 " + input("in", data), "trap '' XFSZ; ulimit -f 8192; ");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // No "wrote" report, the success line seen in the bound test.
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("tavrel-windows: cannot write "), std::string::npos) << r.err;
    // The target sectors still read as zeros: nothing of the failed write is stored.
    EXPECT_EQ(image_bytes(32768ull * 512, data.size()), std::string(data.size(), '\0'));
}

// A directory at the image's path cannot be opened as the image. The fault names the path and the
// system's error text.
TEST_F(TavrelWindows, ACardWhoseImageCannotBeOpenedIsAFaultNamingTheImage) {
    fs::remove(image);
    fs::create_directory(image);
    const ProgramRun r = run("disk info");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavrel-windows: microSD fault: can't open the card image " + image +
                         ": Is a directory\n"),
              std::string::npos)
        << r.err;
}

} // namespace
