// icfiles stores a list's location in the card and reads it back, each time in a process of its
// own, through the Windows driver to the simulated card of the PC.
#include "card_state.hpp"
#include "test_pc.hpp"
#include "tool_process.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

using card_model::Firmware;

// Each test gets a fresh PC with an empty list file at C:\lists\a.fdb, so that -s names a file
// that exists.
class IcfilesCardE2eTest : public ::testing::Test {
protected:
    void SetUp() override { pc.write_file("C:\\lists\\a.fdb", ""); }

    ToolRun icfiles(std::vector<std::string> args, const std::string& input = "") {
        return icfiles_on(pc, std::move(args), input);
    }

    // Static, so that a test can run icfiles on a PC of its own rather than the fixture's; argv0
    // is left empty, so the program path becomes the child's first argument.
    static ToolRun icfiles_on(const TestPc& on, std::vector<std::string> args,
                              const std::string& input = "") {
        return run_tool(ToolInvocation{
            ICFILES_PATH, "", std::move(args), input, {{"TAVREL_MACHINE", on.dir()}}, false});
    }

    // The card's firmware state as the PC keeps it between processes.
    Firmware card_state() {
        // The model reads the state an earlier tool process left in the PC's card folder, and
        // card_destroy frees it when the scope ends.
        std::unique_ptr<card, decltype(&card_destroy)> model(card_create(), card_destroy);
        card_load_state(model.get(), pc.machine().card_dir().c_str());
        return card_model::firmware(model.get());
    }

    void change_card(const std::function<void(Firmware&)>& change) { change_card_of(pc, change); }

    // Loads the saved state, lets the caller change the firmware, then saves it back for the next
    // tool process. A failed save ends only this helper, not the calling test.
    static void change_card_of(const TestPc& of, const std::function<void(Firmware&)>& change) {
        std::unique_ptr<card, decltype(&card_destroy)> model(card_create(), card_destroy);
        const std::string dir = of.machine().card_dir();
        card_load_state(model.get(), dir.c_str());
        change(card_model::firmware(model.get()));
        ASSERT_EQ(card_save_state(model.get(), dir.c_str()), 0);
    }

    // The field starts zero-filled, so a shorter path is followed by zero bytes up to 1024.
    static std::array<uint8_t, 1024> path_field(const std::string& path) {
        std::array<uint8_t, 1024> field{};
        std::copy(path.begin(), path.end(), field.begin());
        return field;
    }

    TestPc pc;
};

} // namespace

TEST_F(IcfilesCardE2eTest, StoredLocationIsReadBackByAnotherProcess) {
    // The drive letter and case are typed differently from the file's own name; the card gets the
    // on-disk spelling relative to the volume root, with forward slashes.
    const ToolRun set = icfiles({"-s", "c:\\LISTS\\a.fdb"});
    EXPECT_EQ(set.out, "File location saved in device.\r\n");
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(set.status, 0);

    const Firmware firmware = card_state();
    EXPECT_EQ(firmware.file_list.fs_type, 3);
    EXPECT_EQ(firmware.file_list.fs_codepage, 250);
    // The volume is identified by its serial, not its letter; -g below finds the letter again from
    // that serial.
    EXPECT_EQ(firmware.file_list.fs_serial, pc.serial('C'));
    EXPECT_EQ(firmware.file_list.file_path, path_field("lists/a.fdb"));
    EXPECT_EQ(firmware.registry_list.file_path, path_field("")); // the other list is untouched

    const ToolRun get = icfiles({"-g"});
    EXPECT_EQ(get.out, "C:\\lists\\a.fdb\r\n");
    EXPECT_EQ(get.status, 0);
}

TEST_F(IcfilesCardE2eTest, FatVolumeLocationCarriesCodePage866AndA32BitSerial) {
    pc.write_file("D:\\l.fdb", "");
    ASSERT_EQ(icfiles({"-s", "D:\\l.fdb"}).status, 0);
    const Firmware firmware = card_state();
    // Compare with the type 3 and code page 250 that C's volume stores in the test above.
    EXPECT_EQ(firmware.file_list.fs_type, 2);
    EXPECT_EQ(firmware.file_list.fs_codepage, 1);
    EXPECT_EQ(firmware.file_list.fs_serial, 0x62A41F3Cu);
    EXPECT_EQ(firmware.file_list.file_path, path_field("l.fdb"));
}

TEST_F(IcfilesCardE2eTest, CommandModeStoresAndReads) {
    // The first and third requests differ only in the space after "s", and only the first
    // succeeds.
    const ToolRun run = icfiles({"-"}, "sC:\\lists\\a.fdb\r\ng\r\ns C:\\lists\\a.fdb\r\n");
    EXPECT_EQ(run.out, "Success: data saved in device.\r\nSuccess: C:\\lists\\a.fdb\r\n"
                       "Failure: can't set filename in device.\r\n");
    EXPECT_EQ(run.status, 0); // g and s leave the exit status alone
}

// Each case runs on a fresh PC, so one case's refusal doesn't carry into the next. Status 253 is
// -3 as an 8-bit exit status; the message goes to standard error.
TEST_F(IcfilesCardE2eTest, RefusalsOfTheCardGiveTheirMessagesAndStatusMinus3) {
    struct Case {
        std::function<void(Firmware&)> refuse;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](Firmware& f) { f.settings.list_write_permitted = false; },
         {"-s", "C:\\lists\\a.fdb"},
         "Error: writing wasn't permitted.\r\n"},
        {[](Firmware& f) { f.settings.list_read_permitted = false; },
         {"-g"},
         "Error: reading wasn't permitted.\r\n"},
        {[](Firmware& f) { f.settings.os_mode = false; },
         {"-g"},
         "Error: device has not been switched to OS mode.\r\n"},
        {[](Firmware& f) { f.settings.mode_ok = false; },
         {"-s", "C:\\lists\\a.fdb"},
         "Error: wrong device mode.\r\n"},
    };
    for (const Case& c : cases) {
        TestPc fresh;
        fresh.write_file("C:\\lists\\a.fdb", "");
        change_card_of(fresh, c.refuse);
        std::vector<std::string> args = c.args;
        args.push_back("-c"); // options behind a failed one still run
        const ToolRun run = icfiles_on(fresh, args);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out.substr(0, 6), "VolNo;");
        EXPECT_EQ(run.status, 253);
    }
}

// -s is refused by the card (-3) and -a names a missing file (-2); the run ends with 254, the
// record failure's -2.
TEST_F(IcfilesCardE2eTest, RecordFailuresOutrankCardFailures) {
    change_card([](Firmware& f) { f.settings.list_write_permitted = false; });
    const ToolRun run = icfiles({"-s", "C:\\lists\\a.fdb", "-a", "C:\\none.exe"});
    EXPECT_EQ(run.status, 254);
}

// The card names a volume that no drive on this PC has, so nothing is printed on standard output.
// The warning shows the serial as 16 hex digits and the path with backslashes.
TEST_F(IcfilesCardE2eTest, LocationsOfVolumesNotMountedHere) {
    change_card([](Firmware& f) {
        f.file_list.fs_type = 3;
        f.file_list.fs_serial = 0x1234;
        f.file_list.file_path = path_field("x/y.fdb");
    });
    const ToolRun run = icfiles({"-g"});
    EXPECT_EQ(run.err,
              "Warning: volume data for file (0x0000000000001234, \"x\\y.fdb\") not found.\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 253);

    const uint64_t c_serial = pc.serial('C');
    // Loaded state keeps the path from the first change; only the type and serial change, and the
    // serial is now C's. The comma joins two assignments in one statement.
    change_card(
        [c_serial](Firmware& f) { f.file_list.fs_type = 2, f.file_list.fs_serial = c_serial; });
    const ToolRun mismatch = icfiles({"-g"});
    // In the message, 02 is the stored type and 0x03 is the type of the volume with that serial;
    // the lookup then fails as well.
    EXPECT_EQ(mismatch.err,
              "Warning: found FS with serial number (0x3C5E1A2B7D9F0468) doesn't match "
              "filesystem type (02, 0x03).\r\n"
              "Warning: volume data for file (0x3C5E1A2B7D9F0468, \"x\\y.fdb\") not found.\r\n");
}

TEST_F(IcfilesCardE2eTest, AStoredPathWithoutTerminatorIsReadWithItsBound) {
    const uint64_t c_serial = pc.serial('C');
    change_card([c_serial](Firmware& f) {
        f.file_list.fs_type = 3;
        f.file_list.fs_serial = c_serial;
        // All 1024 bytes hold 'a' and none is zero; the read-back takes exactly the field's 1024
        // characters.
        f.file_list.file_path.fill('a');
    });
    const ToolRun run = icfiles({"-g"});
    EXPECT_EQ(run.out, "C:\\" + std::string(1024, 'a') + "\r\n");
    EXPECT_EQ(run.status, 0);
}
