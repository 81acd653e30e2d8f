// Each status of the card, as the driver passes it on, and the message icinfo prints for it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "card_pc.h"
#include "card_requests.h"
#include "run_icinfo.h"

namespace {

using card_model::Firmware;

// One failing scenario: a name for the failure messages, a change to the default firmware, the
// icinfo arguments, and the stdout expected.
struct StatusCase {
    const char* name;
    std::function<void(Firmware&)> state;
    std::vector<std::string> arguments;
    std::string out;
};

// Appends a command number to the firmware's disabled handlers. The cases below give the output
// expected when each such command is listed.
void disable(Firmware& fw, uint16_t command) {
    fw.settings.disabled_handlers.push_back(command);
}

// Every case starts from default firmware, so no earlier case's change carries over. Each case
// must print only to stdout and exit with status 1.
void expect_failures(CardPc& pc, const std::vector<StatusCase>& cases) {
    for (const StatusCase& c : cases) {
        pc.edit([&](Firmware& fw) {
            fw = card_model::default_firmware();
            c.state(fw);
        });
        const IcinfoRun run = run_icinfo_with(c.arguments);
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
    }
}

// Printed before the -k answer on the same line; each expected answer below finishes that line.
const std::string kAumCheck = "Checking connected AUM ... ";

} // namespace

TEST(RequestStatus, LogsAndIdentification) {
    CardPc pc;
    // With log access refused, -n reports both logs, so the totals go on after the main log fails.
    // For an integrity read failure in CSV, the header is already printed before the read fails.
    expect_failures(pc,
                    {
                        {"log access",
                         [](Firmware& fw) { fw.settings.log_access_permitted = false; },
                         {"-n"},
                         "Error: main log access wasn't permitted.\n"
                         "Error: integrity log access wasn't permitted.\n"},
                        {"main seek",
                         [](Firmware& fw) { disable(fw, 0x0600); },
                         {"-m"},
                         "Error: failed to seek main log (0xE000000E).\n"},
                        {"integrity seek",
                         [](Firmware& fw) { disable(fw, 0x0602); },
                         {"-i"},
                         "Error: failed to seek integrity log (0xE000000E).\n"},
                        {"main read",
                         [](Firmware& fw) { disable(fw, 0x0601); },
                         {"-m"},
                         "Error: failed to read main log data from device (0xE000000E).\n"},
                        {"integrity read",
                         [](Firmware& fw) { disable(fw, 0x0603); },
                         {"-p", "-i"},
                         "Record number;Message text\n"
                         "Error: failed to read integrity log data from device (0xE000000E).\n"},
                        {"main read device error",
                         [](Firmware& fw) { fw.settings.nv_memory_error = true; },
                         {"-m"},
                         "Error: failed to read main log data from device (0xE0000008).\n"},
                        {"identification",
                         [](Firmware& fw) { disable(fw, 0x0900); },
                         {"-p", "-d"},
                         "Error: failed to read device identification information (0xE000000E).\n"},
                    });
}

TEST(RequestStatus, Users) {
    CardPc pc;
    // The same mode_ok change yields different messages for -w and for -u.
    expect_failures(pc, {
                            {"wrong mode",
                             [](Firmware& fw) { fw.settings.mode_ok = false; },
                             {"-w"},
                             "Error: wrong device mode.\n"},
                            {"nobody",
                             [](Firmware& fw) { fw.current.slot.reset(); },
                             {"-p", "-w"},
                             "Error: authentication required.\n"},
                            {"user other",
                             [](Firmware& fw) { disable(fw, 0x0804); },
                             {"-w"},
                             "Error: failed to read current user information (0xE000000E).\n"},
                            {"not administrator",
                             [](Firmware& fw) { fw.current.administrator = false; },
                             {"-u"},
                             "Error: current user is NOT administrator.\n"},
                            {"database mode",
                             [](Firmware& fw) { fw.settings.mode_ok = false; },
                             {"-u"},
                             "Error: device is in wrong mode.\n"},
                            {"database refused",
                             [](Firmware& fw) { fw.settings.userdb_read_permitted = false; },
                             {"-u"},
                             "Error: user DB access wasn't permitted.\n"},
                            {"database other",
                             [](Firmware& fw) { disable(fw, 0x0E00); },
                             {"-u"},
                             "Error: failed to read user DB data from device (0xE000000E).\n"},
                        });
}

TEST(RequestStatus, AttachedAum) {
    using card_model::Medium;
    using card_model::Reader;
    CardPc pc;
    // reader and medium build a firmware change that sets a single iButton field, so each of those
    // cases differs in one value only.
    const auto reader = [](Reader r) { return [r](Firmware& fw) { fw.ibutton.reader = r; }; };
    const auto medium = [](Medium m) { return [m](Firmware& fw) { fw.ibutton.medium = m; }; };
    const std::vector<std::pair<std::function<void(Firmware&)>, std::string>> cases = {
        {[](Firmware& fw) { fw.current.autologon = false; }, "Error: user autologon was disabled."},
        {reader(Reader::io_error), "Error: iButton read/write failed."},
        {[](Firmware& fw) { fw.settings.memory_error = true; }, "Error: memory allocation error."},
        {[](Firmware& fw) { fw.settings.nv_memory_error = true; },
         "Error: cipher error or NV memory read/write error."},
        {[](Firmware& fw) { disable(fw, 0x0A00); }, "Error: requested handler disabled."},
        {medium(Medium::other), "Error: connected iButton is NOT valid AUM."},
        {medium(Medium::none), "Error: AUM wasn't connected."},
        {reader(Reader::bus_short), "Error: short circuit on 1-wire bus."},
        {reader(Reader::no_link), "Error: no link with AUM reader."},
        {reader(Reader::wrong_medium), "Error: wrong medium type connected to reader."},
        {reader(Reader::crc_error), "Error: wrong CRC for medium data."},
        {[](Firmware& fw) { fw.ibutton.id_sn = fw.users[1].aum_id; },
         "Error: iButton has been replaced by other one."},
        {medium(Medium::cdm), "Error: iButton is valid CDM."},
        {[](Firmware& fw) {
             // An ID that matches no user in the firmware.
             fw.ibutton.id_sn = {1, 2, 3};
         },
         "Error: AUM is not registered in device."},
    };
    std::vector<StatusCase> failures;
    for (const auto& [state, answer] : cases)
        failures.push_back({answer.c_str(), state, {"-p", "-k"}, kAumCheck + answer + "\n"});
    expect_failures(pc, failures);

    // Back on default firmware, -k succeeds with status 0.
    pc.edit([](Firmware& fw) { fw = card_model::default_firmware(); });
    const IcinfoRun run = run_icinfo_with({"-k"});
    EXPECT_EQ(run.out, kAumCheck + "AUM belongs to authenticated user.\n");
    EXPECT_EQ(run.status, 0);
}

TEST(RequestStatus, ReadsPastTheEndAndBeyondTheDatabase) {
    CardPc pc;
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    MainLogEntry entry;
    std::string message;
    UserDbEntry user;

    // Seeking to offset 0 from the end gives a positive position, and a read from there finds no
    // record.
    EXPECT_GT(seek_main_log(0, kSeekFromEnd, console), 0);
    EXPECT_FALSE(read_main_log_record(entry, 74, console));
    EXPECT_GT(seek_integrity_log(0, kSeekFromEnd, console), 0);
    EXPECT_FALSE(read_integrity_log_record(message, 74, console));
    // Record number 1000 is refused by the read call itself.
    EXPECT_FALSE(read_user_db_record(1000, user, console));
    // All three messages go to the console's out stream, in call order.
    EXPECT_EQ(out.str(), "Error: reached end of main log.\n"
                         "Error: reached end of integrity log.\n"
                         "Error: wrong record number specified.\n");
}
