// Card commands against a scripted channel: per command, every status the command knows gives
// its result, log level and text; failed transactions, unknown statuses, argument checks, reply
// lengths and the parameters put on the channel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_channel.hpp"

extern "C" {
#include "lsim/printk_log.h"
#include "tvrl_lpc_func.h"
#include "tvrl_params.h"
}

namespace {

// Expected log levels: 3, 4 and 5 are the kernel's error, warning and notice levels as
// lsim_printk_level reports them. NONE marks a status after which the command must log nothing at
// all.
constexpr int E = 3, W = 4, N = 5, NONE = -1;

// One status the card can return, and what the command must then give: the call's result, plus the
// level and text of its single log line. The test compares that text with "tvrl_tpm: " put in
// front.
struct Row {
    uint16_t status;
    int result;
    int level;
    std::string text; // after "tvrl_tpm: "
};

// One command under test. call runs it with fixed arguments, failure_line is what it logs when the
// transaction itself fails, and answer_for uses reply_len to size the reply for status 0 and for
// every other status.
struct Command {
    std::string name;
    std::function<int()> call;
    std::string failure_line;
    size_t reply_len; // what a status-0 reply carries
    std::vector<Row> rows;
};

// Shared output buffer that every command writes into; its 2048 bytes exceed the largest reply_len
// in the table (1034).
uint8_t record[2048];
// Out-parameter of tvrl_lpc_set_os_integrity_params, shared by the table entry and the test that
// checks the returned word.
uint32_t answer;

// Builds a reply that passes the route test: each byte is the bitwise complement of the block
// filled by tvrl_route_test_block. The driver complements the reply and compares it with what it
// sent, as RouteTestNamesTheFirstWrongByte shows.
std::vector<uint8_t> route_reply() {
    uint8_t block[LPC_MAX_PARAMS];
    tvrl_route_test_block(block);
    std::vector<uint8_t> reply;
    for (uint8_t b : block)
        reply.push_back(static_cast<uint8_t>(~b));
    return reply;
}

// Puts the command's stem in front of each row's text but leaves empty texts empty, so rows that
// expect no log line stay empty. rows is taken by value and returned changed.
std::vector<Row> prefixed(const std::string& stem, std::vector<Row> rows) {
    for (Row& r : rows)
        if (!r.text.empty())
            r.text = stem + r.text;
    return rows;
}

// Shared table for getting and setting integrity params. The two differ only in the stem and in
// the 0x2A01 text, which the caller passes as the reading or writing variant.
std::vector<Row> integrity_rows(const std::string& stem, const std::string& not_permitted) {
    return prefixed(stem, {{0x0000, 0, NONE, ""},
                           {0x0001, -1000, N, "device is in wrong mode."},
                           {0x4B01, -1001, N, "device has not been switched to OS mode."},
                           {0x2A01, -1002, N, not_permitted},
                           {0x0007, -1003, N, "not permitted, user is not administrator."},
                           {0x0006, -14, E, "memory allocation error."},
                           {0x0008, -14, E, "cipher error or NV memory read/write error."},
                           {0x000A, -14, E, "unexpected command parameter."},
                           {0x000E, -25, N, "requested handler disabled."},
                           {0x0021, -14, E, "timeout awaiting data."},
                           {0x0022, -14, E, "data overrun during reception of data."},
                           {0x0023, -14, E, " data underrun during reception of data."},
                           {0x0024, -14, E, "CRC16 error during reception of data."}});
}

// Shared by both seek commands. Status 0 yields the record number from the reply: answer_for sends
// {0x34, 0x12} to every command whose name contains "seek", which reads as 0x1234.
std::vector<Row> seek_rows(const std::string& stem) {
    return prefixed(stem, {{0x0000, 0x1234, NONE, ""},
                           {0x0001, -1000, N, "access wasn't permitted."},
                           {0x000E, -25, N, "requested handler disabled."}});
}

// Shared by both log reads; 0x000F gives -1001 and, unlike the other failures, no log line.
std::vector<Row> log_read_rows(const std::string& stem) {
    return prefixed(stem, {{0x0000, 0, NONE, ""},
                           {0x0001, -1000, N, "access wasn't permitted."},
                           {0x0008, -14, E, "cipher error or NV memory read/write error."},
                           {0x000E, -25, N, "requested handler disabled."},
                           {0x000F, -1001, NONE, ""}});
}

// Reader statuses appended to the iButton page rows and the iButton ID rows. 0x0112, 0x0212 and
// 0x0312 give distinct results without logging; the others log at notice level.
std::vector<Row> reader_rows(const std::string& stem) {
    return prefixed(stem, {{0x000E, -25, N, "requested handler disabled."},
                           {0x0112, -1000, NONE, ""},
                           {0x0212, -1001, NONE, ""},
                           {0x0312, -1002, NONE, ""},
                           {0x0412, -1003, N, "wrong medium type."},
                           {0x0512, -1004, N, "wrong CRC for medium data."}});
}

// The io and nv texts are the parts that differ between reading and writing a page. The reader
// rows go after the page rows and get the same stem.
std::vector<Row> page_rows(const std::string& stem, const std::string& io, const std::string& nv) {
    auto rows = prefixed(
        stem, {{0x0000, 0, NONE, ""},
               {0x0001, -1010, E, "wrong device operation mode."},
               {0x0003, -1009, W, io},
               {0x0006, -14, E, "memory allocation error."},
               {0x0008, -14, E, nv},
               {0x001C, -1005, N, "connected iButton is valid AUM and is registered in device."},
               {0x2A1C, -1007, N, "connected iButton is valid CDM."},
               {0x4B1C, -1006, N, "connected iButton is valid AUM."},
               {0x611C, -1008, N, "connected iButton is valid AUM of current user."}});
    auto readers = reader_rows(stem);
    rows.insert(rows.end(), readers.begin(), readers.end());
    return rows;
}

// Table for the parameterized suite. Each entry becomes one test instance named after
// Command::name, so the names must be unique and valid as test names.
std::vector<Command> commands() {
    std::vector<Command> c;
    // Mode 1 sends 'K', and the failure line names 75, the decimal code of 'K'; mode 2 with '*'
    // names 42 in the HRNG detail test.
    c.push_back({"test_hrng",
                 [] { return tvrl_lpc_test_hrng(1); },
                 "command failed (HRNG test 75).",
                 0,
                 {{0x0000, 0, NONE, ""},
                  {0x0008, -14, E, "HRNG test failed."},
                  {0x000A, -14, W, "HRNG test - invalid command parameter."},
                  {0x000E, -25, N, "HRNG test - requested handler disabled."}}});
    // reply_len is not used here: answer_for sends route_reply instead, because only the
    // complemented block passes status 0.
    c.push_back({"test_command_route",
                 [] { return tvrl_lpc_test_command_route(); },
                 "command failed (Device<->Host route test).",
                 LPC_MAX_PARAMS,
                 {{0x0000, 0, NONE, ""},
                  {0x0008, -14, E, "Device<->Host route test failed."},
                  {0x000E, -25, N, "Device<->Host route test - requested handler disabled."}}});
    c.push_back(
        {"read_cur_userinfo_rec",
         [] { return tvrl_lpc_read_cur_userinfo_rec(record); },
         "command failed (read current userinfo record).",
         146,
         {{0x0000, 0, NONE, ""},
          {0x0001, -1000, E, "read userinfo data of current user - wrong device mode."},
          {0x4B01, -1001, E, "read userinfo data of current user - authentication required."},
          {0x0008, -14, E,
           "read userinfo data of current user failed (error reading from NV memory)."},
          {0x000E, -25, N, "read userinfo data of current user - requested handler disabled."}}});
    // Statuses here are matched as whole words. The detail test expects -14 for 0x0101, even
    // though 0x0001 is listed.
    c.push_back({"check_authenticated_user_aum",
                 [] { return tvrl_lpc_check_authenticated_user_aum(); },
                 "command failed (check user AUM).", 0,
                 prefixed("check user AUM - ",
                          {{0x0000, 0, NONE, ""},
                           {0x0001, -1010, NONE, ""},
                           {0x0003, -1009, W, "iButton read/write failed."},
                           {0x0006, -14, E, "memory allocation error."},
                           {0x0008, -14, E, "cipher error or NV memory read/write error."},
                           {0x000E, -25, N, "requested handler disabled."},
                           {0x001C, -1005, N, "iButton is NOT valid AUM."},
                           {0x0112, -1000, NONE, ""},
                           {0x0212, -1001, NONE, ""},
                           {0x0312, -1002, NONE, ""},
                           {0x0412, -1003, N, "wrong medium type."},
                           {0x0512, -1004, N, "wrong CRC for medium data."},
                           {0x191C, -1008, N, "iButton has been replaced by other one."},
                           {0x2A1C, -1007, N, "iButton is valid CDM."},
                           {0x4B1C, -1006, N, "AUM is not registered in device."}})});
    // Selector 0 becomes the letter 'K' on the channel, and the reply carries 1034 bytes into
    // record.
    c.push_back({"get_integrity_control_params",
                 [] { return tvrl_lpc_get_integrity_control_params(0, record); },
                 "command failed (get integrity control parameters).", 1034,
                 integrity_rows("get integrity params - ", "reading wasn't permitted.")});
    // Selector 255 sends '*', like every non-zero selector the list-letter test tries.
    c.push_back({"set_integrity_control_params",
                 [] { return tvrl_lpc_set_integrity_control_params(255, record); },
                 "command failed (set integrity control parameters).", 0,
                 integrity_rows("set integrity params - ", "writing wasn't permitted.")});
    // Offset -1 with origin 2: origin 2 is accepted, while origins 3 and 0xFFFF are refused before
    // any transaction.
    c.push_back({"mainlog_seek_record", [] { return tvrl_lpc_mainlog_seek_record(-1, 2); },
                 "command failed (seek mainlog record).", 2, seek_rows("seek mainlog record - ")});
    c.push_back({"integritylog_seek_record", [] { return tvrl_lpc_integritylog_seek_record(5, 0); },
                 "command failed (seek integritylog record).", 2,
                 seek_rows("seek integritylog record - ")});
    c.push_back({"mainlog_read_record", [] { return tvrl_lpc_mainlog_read_record(record); },
                 "command failed (read mainlog record).", 162,
                 log_read_rows("read mainlog record - ")});
    c.push_back({"integritylog_read_record",
                 [] { return tvrl_lpc_integritylog_read_record(record); },
                 "command failed (read integritylog record).", 6,
                 log_read_rows("read integritylog record - ")});
    // Record id 7 goes on the channel as the little-endian pair 07 00.
    c.push_back({"read_userdb_rec", [] { return tvrl_lpc_read_userdb_rec(7, record); },
                 "command failed (read user DB record).", 180,
                 prefixed("read user DB record - ",
                          {{0x0000, 0, NONE, ""},
                           {0x0001, -1001, N, "device is in wrong mode."},
                           {0x0007, -1000, N, "current user is NOT administrator."},
                           {0x0008, -14, E, "cipher error or NV memory read/write error."},
                           {0x000A, -22, W, "invalid operation parameter."},
                           {0x000E, -25, N, "requested handler disabled."},
                           {0x4B01, -1002, N, "reading wasn't permitted."}})});
    // The 4-byte reply is the little-endian word written through answer.
    c.push_back(
        {"set_os_integrity_params", [] { return tvrl_lpc_set_os_integrity_params(1, 2, &answer); },
         "command failed (set OS integrity control parameters).", 4,
         prefixed("set OS integrity ctrl - ", {{0x0000, 0, NONE, ""},
                                               {0x0001, -1000, E, "wrong device mode."},
                                               {0x000A, -1002, N, "wrong period requested."},
                                               {0x000C, -1001, N, "no space left in device."},
                                               {0x000E, -25, N, "requested handler disabled."}})});
    // Count 2 sends 16 data bytes, eight per entry, as the update detail test shows for 64
    // entries.
    c.push_back({"update_os_integrity_params",
                 [] { return tvrl_lpc_update_os_integrity_params(2, record); },
                 "command failed (update OS integrity params).", 0,
                 prefixed("update OS integrity params - ",
                          {{0x0000, 0, NONE, ""},
                           {0x0001, -1000, E, "wrong device mode."},
                           {0x0004, -1001, W, "too large request size."},
                           {0x0006, -14, E, "memory allocation error."},
                           {0x000E, -25, N, "requested handler disabled."}})});
    // Built like page_rows: the ID's own two rows first, then the reader rows with the same stem.
    auto id_rows = prefixed("read iButton ID - ",
                            {{0x0000, 0, NONE, ""}, {0x0001, -1005, E, "wrong device mode."}});
    auto id_readers = reader_rows("read iButton ID - ");
    id_rows.insert(id_rows.end(), id_readers.begin(), id_readers.end());
    c.push_back({"read_ibutton_id_sn", [] { return tvrl_lpc_read_ibutton_id_sn(record); },
                 "command failed (read iButton ID).", 8, id_rows});
    c.push_back({"read_ibutton_page", [] { return tvrl_lpc_read_ibutton_page(3, record); },
                 "command failed (read iButton page).", 32,
                 page_rows("read iButton page - ", "iButton read failed.",
                           "cipher error or NV memory read/write error.")});
    c.push_back({"write_ibutton_page", [] { return tvrl_lpc_write_ibutton_page(record); },
                 "command failed (write iButton page).", 0,
                 page_rows("write iButton page - ", "iButton write failed.",
                           "cipher error or NV memory write/write error.")});
    // Whole-word matching again: the detail test expects 0x010E to be unknown (-14), although
    // 0x000E gives -25.
    c.push_back({"read_device_id_data",
                 [] { return tvrl_lpc_read_device_id_data(record); },
                 "command failed (read device ID data).",
                 47,
                 {{0x0000, 0, NONE, ""},
                  {0x000E, -25, N, "read device ID data - requested handler disabled."}}});
    return c;
}

// Builds the scripted answer. The status is set here; the transaction result keeps the default
// that FailedTransactionLogsItsFailureLineAndGivesEio overrides.
fake_channel::Answer answer_for(const Command& c, uint16_t status) {
    fake_channel::Answer a;
    a.status = status;
    // Seek commands get {0x34, 0x12}, which reads as 0x1234 for status 0. Every other command gets
    // reply_len bytes of 0xA5, so no length check fails.
    if (c.name == "test_command_route")
        a.reply = route_reply();
    else if (c.name.find("seek") != std::string::npos)
        a.reply = {0x34, 0x12};
    else
        a.reply.assign(c.reply_len, 0xA5);
    return a;
}

// Each Command runs through three tests. SetUp clears the kernel log; tests that call more than
// once clear it again before each call.
class CardCommand : public ::testing::TestWithParam<Command> {
protected:
    void SetUp() override { lsim_printk_clear(); }

    void expect_one_line(int level, const std::string& text) {
        ASSERT_EQ(lsim_printk_count(), 1u);
        EXPECT_EQ(lsim_printk_level(0), level);
        EXPECT_EQ(lsim_printk_text(0), "tvrl_tpm: " + text);
    }
};

// For each row, scripts the channel with that status and checks the result, then either an empty
// log or the row's single line. SCOPED_TRACE names the command and status when a row fails.
TEST_P(CardCommand, EachKnownStatusGivesItsResultLevelAndText) {
    const Command& c = GetParam();
    for (const Row& row : c.rows) {
        SCOPED_TRACE(::testing::Message() << c.name << " status 0x" << std::hex << row.status);
        // The log is cleared per row, because count checks would otherwise include lines from
        // earlier rows.
        lsim_printk_clear();
        fake_channel::reset(answer_for(c, row.status));
        EXPECT_EQ(c.call(), row.result);
        if (row.level == NONE)
            EXPECT_EQ(lsim_printk_count(), 0u);
        else
            expect_one_line(row.level, row.text);
    }
}

// Each of the six transaction results, negative or positive, must give -5 (-EIO) and the command's
// failure line at error level. This holds although the scripted status is 0.
TEST_P(CardCommand, FailedTransactionLogsItsFailureLineAndGivesEio) {
    const Command& c = GetParam();
    for (int xact : {-1, -2, -3, -4, -5, 7}) {
        lsim_printk_clear();
        fake_channel::Answer a = answer_for(c, 0);
        a.result = xact;
        fake_channel::reset(a);
        EXPECT_EQ(c.call(), -5) << xact;
        expect_one_line(E, c.failure_line);
    }
}

// A status that no row lists gives -14 (-EFAULT) and one error line with the status in hex.
TEST_P(CardCommand, UnlistedStatusIsUnexpected) {
    const Command& c = GetParam();
    fake_channel::reset(answer_for(c, 0x7717));
    EXPECT_EQ(c.call(), -14);
    expect_one_line(E, "Unexpected command status: 0x7717.");
}

// The lambda makes each instance's name the command's name.
INSTANTIATE_TEST_SUITE_P(AllCommands, CardCommand, ::testing::ValuesIn(commands()),
                         [](const auto& info) { return info.param.name; });

// Fixture for the hand-written cases below; it only clears the kernel log first.
class CardCommandDetail : public ::testing::Test {
protected:
    void SetUp() override { lsim_printk_clear(); }
};

TEST_F(CardCommandDetail, ClassMatchingLooksAtTheLowByteOnly) {
    struct Case {
        std::function<int()> call;
        uint16_t status;
        int result;
    };
    // Expected results: 0x0100 gives 0 like 0x0000, and 0x4B0E gives -25 like 0x000E. 0x3308 and
    // 0x0108 give -14, the result 0x0008 has.
    const std::vector<Case> cases = {
        {[] { return tvrl_lpc_read_cur_userinfo_rec(record); }, 0x0100, 0},
        {[] { return tvrl_lpc_read_cur_userinfo_rec(record); }, 0x0201, -14},
        {[] { return tvrl_lpc_read_cur_userinfo_rec(record); }, 0x3308, -14},
        {[] { return tvrl_lpc_test_hrng(0); }, 0x4B0E, -25},
        {[] { return tvrl_lpc_test_command_route(); }, 0x0108, -14},
        // Whole-word matching elsewhere: a detail byte makes the status unknown.
        {[] { return tvrl_lpc_check_authenticated_user_aum(); }, 0x0101, -14},
        {[] { return tvrl_lpc_read_device_id_data(record); }, 0x010E, -14},
    };
    for (const Case& c : cases) {
        fake_channel::Answer a;
        a.status = c.status;
        // Every case gets the route reply, which the route-test case needs to pass its comparison
        // at status 0x0108.
        a.reply = route_reply();
        fake_channel::reset(a);
        EXPECT_EQ(c.call(), c.result) << std::hex << c.status;
    }
}

// Each call breaks an argument rule: seek origin 3 or 0xFFFF, an update count of 0, or a null
// buffer. Each must return -22 (-EINVAL) before the channel sees a call.
TEST_F(CardCommandDetail, ArgumentChecksComeBeforeAnyTransaction) {
    const std::vector<std::function<int()>> refused = {
        [] { return tvrl_lpc_mainlog_seek_record(0, 3); },
        [] { return tvrl_lpc_integritylog_seek_record(0, 0xFFFF); },
        [] { return tvrl_lpc_read_cur_userinfo_rec(nullptr); },
        [] { return tvrl_lpc_get_integrity_control_params(0, nullptr); },
        [] { return tvrl_lpc_set_integrity_control_params(0, nullptr); },
        [] { return tvrl_lpc_update_os_integrity_params(0, record); },
        [] { return tvrl_lpc_update_os_integrity_params(1, nullptr); },
        [] { return tvrl_lpc_read_ibutton_page(0, nullptr); },
        [] { return tvrl_lpc_write_ibutton_page(nullptr); },
        [] { return tvrl_lpc_read_device_id_data(nullptr); },
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        // The default answer is scripted, so an empty call list proves the channel was never
        // reached.
        fake_channel::reset({});
        EXPECT_EQ(refused[i](), -22) << i;
        EXPECT_TRUE(fake_channel::calls().empty()) << i;
    }
    // No refusal logs anything, checked once across all ten calls.
    EXPECT_EQ(lsim_printk_count(), 0u);
}

// Offset -2 as a 16-bit two's complement little-endian value is FE FF, and origin 2 is 02 00. The
// reply 07 00 reads back as record 7 under code 0x0600, with 2 bytes of reply room.
TEST_F(CardCommandDetail, SeekSendsOffsetAndOriginLittleEndian) {
    fake_channel::reset({0, 0, {0x07, 0x00}});
    EXPECT_EQ(tvrl_lpc_mainlog_seek_record(-2, 2), 7);
    ASSERT_EQ(fake_channel::calls().size(), 1u);
    const auto& call = fake_channel::calls()[0];
    EXPECT_EQ(call.code, 0x0600);
    EXPECT_EQ(call.params, (std::vector<uint8_t>{0xFE, 0xFF, 0x02, 0x00}));
    EXPECT_EQ(call.reply_room, 2u);
}

// Every command gets a one-byte reply with status 0, shorter than it expects. Some return -14 with
// or without a line; the page and device-ID reads return -5 with their own texts.
TEST_F(CardCommandDetail, ShortRepliesAreRefusedWithTheirOwnResults) {
    struct Case {
        std::function<int()> call;
        int result;
        std::string line; // "" for none
    };
    const std::vector<Case> cases = {
        {[] { return tvrl_lpc_mainlog_seek_record(0, 0); }, -14,
         "seek mainlog record - error, no enough data."},
        {[] { return tvrl_lpc_integritylog_seek_record(0, 1); }, -14,
         "seek integritylog record - error, no enough data."},
        {[] { return tvrl_lpc_integritylog_read_record(record); }, -14,
         "read integritylog record - error, no enough data."},
        {[] { return tvrl_lpc_set_os_integrity_params(1, 2, &answer); }, -14, ""},
        {[] { return tvrl_lpc_read_ibutton_id_sn(record); }, -14, ""},
        {[] { return tvrl_lpc_read_ibutton_page(1, record); }, -5,
         "no enough data (read iButton page)."},
        {[] { return tvrl_lpc_read_device_id_data(record); }, -5,
         "no enough data (read device ID data)."},
        {[] { return tvrl_lpc_test_command_route(); }, -14, "Device<->Host route test failed (1)."},
    };
    for (const Case& c : cases) {
        lsim_printk_clear();
        // The same one-byte reply {0x01} goes to every case.
        fake_channel::reset({0, 0, {0x01}});
        EXPECT_EQ(c.call(), c.result) << c.line;
        if (c.line.empty()) {
            EXPECT_EQ(lsim_printk_count(), 0u);
        } else {
            ASSERT_EQ(lsim_printk_count(), 1u) << c.line;
            EXPECT_EQ(lsim_printk_level(0), E);
            EXPECT_EQ(lsim_printk_text(0), "tvrl_tpm: " + c.line);
        }
    }
}

// Flips one bit in byte 5 and one in byte 9 of a good reply. Only the first mismatch is named:
// index 5, the sent byte and the complemented reply byte, in hex.
TEST_F(CardCommandDetail, RouteTestNamesTheFirstWrongByte) {
    auto reply = route_reply();
    reply[5] ^= 0x10;
    reply[9] ^= 0x01;
    fake_channel::reset({0, 0, reply});
    EXPECT_EQ(tvrl_lpc_test_command_route(), -14);
    ASSERT_EQ(lsim_printk_count(), 1u);
    // Byte 5 of the text is ',' (0x2C); the reply's complement reads 0x3C.
    EXPECT_STREQ(lsim_printk_text(0), "tvrl_tpm: Device<->Host route test failed (5 2C,3C).");
    // The sent block is 122 bytes: 73 bytes of text, then a zero; the last byte is also zero.
    const auto& sent = fake_channel::calls()[0].params;
    ASSERT_EQ(sent.size(), 122u);
    EXPECT_EQ(std::string(sent.begin(), sent.begin() + 73),
              "Hello, dear Device! This is Tavrel-PCI Linux driver. Answer me, please...");
    EXPECT_EQ(sent[73], 0);
    EXPECT_EQ(sent[121], 0);
}

// Mode to letter as checked: 0 and 3 send 'a', 1 and 5 send 'K', and 2 sends '*', each followed by
// a zero byte.
TEST_F(CardCommandDetail, HrngTestSendsTheModeLetterAndNamesItOnFailure) {
    const std::vector<std::pair<uint32_t, uint8_t>> modes = {
        {0, 'a'}, {1, 'K'}, {2, '*'}, {3, 'a'}, {5, 'K'}};
    for (auto [mode, letter] : modes) {
        fake_channel::reset({});
        EXPECT_EQ(tvrl_lpc_test_hrng(mode), 0);
        EXPECT_EQ(fake_channel::calls()[0].params, (std::vector<uint8_t>{letter, 0}));
    }
    // A failed transaction in mode 2 logs 42, the decimal code of '*', and returns -5.
    lsim_printk_clear();
    fake_channel::reset({-1, 0, {}});
    EXPECT_EQ(tvrl_lpc_test_hrng(2), -5);
    EXPECT_STREQ(lsim_printk_text(0), "tvrl_tpm: command failed (HRNG test 42).");
}

// Selector 0 maps to 'K' and any other value tried maps to '*'. Get reserves 1034 bytes of reply
// room, and set sends 1034 data bytes from record.
TEST_F(CardCommandDetail, ListSelectorBecomesTheListLetter) {
    for (auto [selector, letter] :
         std::vector<std::pair<uint8_t, uint8_t>>{{0, 'K'}, {1, '*'}, {254, '*'}, {255, '*'}}) {
        fake_channel::reset({});
        EXPECT_EQ(tvrl_lpc_get_integrity_control_params(selector, record), 0);
        EXPECT_EQ(fake_channel::calls()[0].params, std::vector<uint8_t>{letter});
        EXPECT_EQ(fake_channel::calls()[0].reply_room, 1034u);
        fake_channel::reset({});
        EXPECT_EQ(tvrl_lpc_set_integrity_control_params(selector, record), 0);
        EXPECT_EQ(fake_channel::calls()[0].params, std::vector<uint8_t>{letter});
        EXPECT_EQ(fake_channel::calls()[0].data.size(), 1034u);
    }
}

// Reply 01 00 00 80 read little-endian is 0x80000001, so the top bit survives in answer. Both
// parameters go out as 4 little-endian bytes each.
TEST_F(CardCommandDetail, OsIntegrityAnswerComesBackWholeThroughItsOutParameter) {
    fake_channel::reset({0, 0, {0x01, 0x00, 0x00, 0x80}});
    answer = 0;
    EXPECT_EQ(tvrl_lpc_set_os_integrity_params(0x11223344, 0x55667788, &answer), 0);
    EXPECT_EQ(answer, 0x80000001u);
    EXPECT_EQ(fake_channel::calls()[0].params,
              (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}));
}

// Count 64 goes out as the 16-bit little-endian pair {64, 0}, with 64 × 8 = 512 data bytes.
TEST_F(CardCommandDetail, OsIntegrityUpdateSendsTheCountAndEightBytesPerEntry) {
    fake_channel::reset({});
    EXPECT_EQ(tvrl_lpc_update_os_integrity_params(64, record), 0);
    const auto& call = fake_channel::calls()[0];
    EXPECT_EQ(call.params, (std::vector<uint8_t>{64, 0}));
    EXPECT_EQ(call.data.size(), 512u);
}

// Each record command's code, transaction kind, reply room and parameters, with ids sent
// little-endian (0x0102 as 02 01, 0x0304 as 04 03).
TEST_F(CardCommandDetail, RecordCommandsAskForTheirRecordSizes) {
    struct Case {
        std::function<int()> call;
        uint16_t code;
        fake_channel::Kind kind;
        size_t room;
        std::vector<uint8_t> params;
    };
    using K = fake_channel::Kind;
    const std::vector<Case> cases = {
        {[] { return tvrl_lpc_read_cur_userinfo_rec(record); }, 0x0804, K::read_cmd, 146, {}},
        {[] { return tvrl_lpc_mainlog_read_record(record); }, 0x0601, K::read_cmd, 162, {}},
        {[] { return tvrl_lpc_integritylog_read_record(record); }, 0x0603, K::short_cmd, 6, {}},
        {[] { return tvrl_lpc_read_userdb_rec(0x0102, record); },
         0x0E00,
         K::read_cmd,
         180,
         {0x02, 0x01}},
        {[] { return tvrl_lpc_read_ibutton_id_sn(record); }, 0x0B00, K::short_cmd, 8, {}},
        {[] { return tvrl_lpc_read_ibutton_page(0x0304, record); },
         0x0B01,
         K::short_cmd,
         32,
         {0x04, 0x03}},
        {[] { return tvrl_lpc_read_device_id_data(record); }, 0x0900, K::short_cmd, 47, {}},
        {[] { return tvrl_lpc_check_authenticated_user_aum(); }, 0x0A00, K::short_cmd, 0, {}},
    };
    for (const Case& c : cases) {
        // The reply holds exactly room bytes, so every length check passes and each call returns
        // 0.
        fake_channel::reset({0, 0, std::vector<uint8_t>(c.room, 1)});
        EXPECT_EQ(c.call(), 0) << std::hex << c.code;
        ASSERT_EQ(fake_channel::calls().size(), 1u);
        const auto& call = fake_channel::calls()[0];
        EXPECT_EQ(call.code, c.code);
        EXPECT_EQ(call.kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(call.reply_room, c.room) << std::hex << c.code;
        EXPECT_EQ(call.params, c.params) << std::hex << c.code;
    }
    // Writing a page sends its 34-byte buffer unchanged as the parameters; bytes 0..33 make any
    // reordering visible.
    fake_channel::reset({});
    std::vector<uint8_t> page(34);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(tvrl_lpc_write_ibutton_page(page.data()), 0);
    EXPECT_EQ(fake_channel::calls()[0].params, page);
}

} // namespace
