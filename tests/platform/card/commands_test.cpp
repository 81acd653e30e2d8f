// The firmware's commands: answers and state changes.
#include "fixture.hpp"

using namespace host;

namespace {

// Builds a seek request of two little-endian words, the signed offset and then the origin. The
// cases below show origin 1 counting from the first record, 0 from the current position and 2 from
// the end.
Bytes seek_req(int16_t offset, uint16_t origin) {
    return concat(u16le(static_cast<uint16_t>(offset)), u16le(origin));
}

// Combines two bytes, low byte first. There is no bounds check, so at + 1 must lie inside b.
uint16_t u16_at(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

class CommandsTest : public CardTest {
protected:
    // Expects the seek to be accepted and returns the new position from the answer's first word.
    // If the reply holds less than one word it returns 0xFFFF, so the comparison fails instead of
    // reading past the data.
    uint16_t seek(uint16_t code, int16_t offset, uint16_t origin) {
        const Result r = host.short_command(code, seek_req(offset, origin));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0);
        return r.data.size() >= 2 ? u16_at(r.data, 0) : 0xFFFF;
    }
};

TEST_F(CommandsTest, DeviceIdentificationIs47BytesInTheStatusFrame) {
    fw().device.serial = 0x1234;
    fw().device.produced_date = card_model::Date{12, 3, 2019};
    fw().device.status_letter = '*';
    const Result r = host.short_command(cmd_device_id);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    // The 47 identification bytes are padded to 48. The serial is at bytes 0-1, the day and month
    // at 4 and 5, and the year at 6-7, all low byte first. The status letter is at 14, the 32
    // device-id bytes at 15 to 46, and a zero pad byte at 47.
    ASSERT_EQ(r.data.size(), 48u) << "47 bytes padded to 24 words";
    EXPECT_EQ(u16_at(r.data, 0), 0x1234);
    EXPECT_EQ(r.data[4], 12);
    EXPECT_EQ(r.data[5], 3);
    EXPECT_EQ(u16_at(r.data, 6), 2019);
    EXPECT_EQ(r.data[14], '*');
    EXPECT_EQ(r.data[15], fw().device.device_id[0]);
    EXPECT_EQ(r.data[46], fw().device.device_id[31]);
    EXPECT_EQ(r.data[47], 0);
}

TEST_F(CommandsTest, FailedRouteTest) {
    fw().settings.route_test_fails = true;
    // The route command takes a 122-byte block. A failing route test answers 0x0008 and returns no
    // data.
    const Result r = host.short_command(cmd_route, Bytes(122, 0x55));
    EXPECT_EQ(r.status, 0x0008);
    EXPECT_TRUE(r.data.empty());
}

TEST_F(CommandsTest, HrngTestJudgesItsModeLetter) {
    struct Case {
        uint8_t letter;
        bool fails;
        uint16_t status;
    };
    // Each row gives the mode letter, whether the HRNG test is forced to fail, and the expected
    // status. 'K', '*' and 'a' pass, 'k' is refused with 0x000A, and a forced failure gives 0x0008
    // even with an accepted letter.
    const Case cases[] = {
        {'K', false, 0x0000}, {'*', false, 0x0000}, {'a', false, 0x0000},
        {'k', false, 0x000A}, {'K', true, 0x0008},
    };
    for (const Case& c : cases) {
        // The firmware is not reset between rows, so each row sets hrng_test_fails explicitly.
        fw().settings.hrng_test_fails = c.fails;
        const Result r = host.short_command(cmd_test_hrng, {c.letter, 0});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, c.status) << c.letter;
        EXPECT_TRUE(r.data.empty());
    }
}

TEST_F(CommandsTest, SeekFromTheEndAnswersTheRecordCount) {
    // Offset 0 from origin 2 lands just past the last record, so for both logs the answered
    // position equals the record count.
    EXPECT_EQ(seek(cmd_mainlog_seek, 0, 2), fw().main_log.records.size());
    EXPECT_EQ(seek(cmd_integritylog_seek, 0, 2), fw().integrity_log.records.size());
}

TEST_F(CommandsTest, SeekOriginsAndLimits) {
    fw().main_log.records.resize(10);
    struct Case {
        int16_t offset;
        uint16_t origin;
        uint16_t position;
    };
    // The rows run in order against one ten-record log, and each starts where the last left off. 4
    // from the start gives 4, then +2 and -1 give 6 and 5, -3 from the end gives 7, and 0 from the
    // end gives 10. +5 from 10 stays at 10, -20 stops at 0, and -1 from the start also gives 0.
    // Positions are therefore clamped to 0..count.
    const Case cases[] = {
        {4, 1, 4},  {2, 0, 6},  {-1, 0, 5},  {-3, 2, 7},
        {0, 2, 10}, {5, 0, 10}, {-20, 0, 0}, {-1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seek(cmd_mainlog_seek, c.offset, c.origin), c.position)
            << c.offset << "," << c.origin;
        EXPECT_EQ(fw().main_log.position, c.position);
    }
}

TEST_F(CommandsTest, MainLogReadsFromThePositionOnToTheEnd) {
    const size_t count = fw().main_log.records.size();
    ASSERT_GE(count, 3u);
    // Starting at count - 2 leaves exactly two records to stream before the end.
    EXPECT_EQ(seek(cmd_mainlog_seek, static_cast<int16_t>(count - 2), 1), count - 2);
    for (size_t i = count - 2; i < count; ++i) {
        const Result r = host.read_command(cmd_mainlog_read);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0);
        // Each main-log record streams as 162 bytes, with the event word at offset 142 and the
        // session word at 144. Each read advances the position by one.
        ASSERT_EQ(r.data.size(), 162u);
        EXPECT_EQ(u16_at(r.data, 142), fw().main_log.records[i].event);
        EXPECT_EQ(u16_at(r.data, 144), fw().main_log.records[i].session);
    }
    // With the position at the count, a read answers 0x000F in the status frame and sends no
    // stream. The position stays at the count.
    const Result end = host.read_command(cmd_mainlog_read);
    ASSERT_TRUE(end.ok);
    EXPECT_EQ(end.status, 0x000F);
    EXPECT_EQ(end.frames.size(), 1u) << "no stream after a failed read";
    EXPECT_EQ(fw().main_log.position, count);
}

TEST_F(CommandsTest, IntegrityLogRecordComesInTheStatusFrame) {
    // An integrity record comes as three little-endian words inside the status frame itself, so
    // {7, 0x9005, 0x0102} gives the bytes 7, 0, 0x05, 0x90, 0x02, 0x01.
    fw().integrity_log.records = {{7, 0x9005, 0x0102}, {8, 0x8002, 0}};
    EXPECT_EQ(seek(cmd_integritylog_seek, 0, 1), 0);
    const Result r = host.short_command(cmd_integritylog_read);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.data, (Bytes{7, 0, 0x05, 0x90, 0x02, 0x01}));
    EXPECT_EQ(fw().integrity_log.position, 1);
    // The second read takes record 1 and moves the position to 2, which is the count. The third
    // read therefore answers 0x000F with no data.
    EXPECT_EQ(host.short_command(cmd_integritylog_read).status, 0);
    const Result end = host.short_command(cmd_integritylog_read);
    EXPECT_EQ(end.status, 0x000F);
    EXPECT_TRUE(end.data.empty());
}

// --- list locations ---

namespace {

// Builds a 1034-byte location record. Byte 0 holds the file-system type, and byte 1 is 250 for
// type 3 and 1 for any other type. Bytes 2 to 9 hold the serial, low byte first. The path starts
// at byte 10 and the rest stays zero, so the path must fit in the 1024 bytes after offset 10.
Bytes list_record(uint8_t fs_type, uint64_t serial, const std::string& path) {
    Bytes r(1034, 0);
    r[0] = fs_type;
    r[1] = fs_type == 3 ? 250 : 1;
    for (int i = 0; i < 8; ++i)
        r[2 + i] = static_cast<uint8_t>(serial >> (8 * i));
    std::copy(path.begin(), path.end(), r.begin() + 10);
    return r;
}

} // namespace

TEST_F(CommandsTest, ListLocationsAreKeptPerLetter) {
    const Bytes files = list_record(3, 0x1122334455667788, "lists/a.fdb");
    const Bytes registry = list_record(2, 0xA1B2C3D4, "reg/r.rdb");
    // Locations are stored per mode letter, so 'K' and '*' keep separate records that read back
    // byte for byte. The 'K' record's serial is the one that shows up in file_list.
    ASSERT_EQ(host.write_command(cmd_set_list, {'K'}, files).status, 0);
    ASSERT_EQ(host.write_command(cmd_set_list, {'*'}, registry).status, 0);
    EXPECT_EQ(host.read_command(cmd_get_list, {'K'}).data, files);
    EXPECT_EQ(host.read_command(cmd_get_list, {'*'}).data, registry);
    EXPECT_EQ(fw().file_list.fs_serial, 0x1122334455667788u);
}

TEST_F(CommandsTest, ListLocationNeverStoredReadsAsZeros) {
    // With nothing set, the default firmware answers a full 1034-byte record of zeros rather than
    // a refusal.
    const Result r = host.read_command(cmd_get_list, {'*'});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data, Bytes(1034, 0));
}

TEST_F(CommandsTest, ListLocationRefusals) {
    struct Case {
        const char* name;
        void (*setup)(card_model::Firmware&);
        uint8_t letter;
        uint16_t get_status;
        uint16_t set_status;
    };
    // Each row changes one setting and mostly expects the same status from get and set. The two
    // permission rows cover only one direction: a refused read leaves set answering 0, and a
    // refused write leaves get answering 0. The letter 'k' is refused by both, and disabling
    // handlers 0x0500 and 0x0501 refuses both with 0x000E.
    const Case cases[] = {
        {"wrong mode", [](card_model::Firmware& f) { f.settings.mode_ok = false; }, 'K', 0x0001,
         0x0001},
        {"not OS mode", [](card_model::Firmware& f) { f.settings.os_mode = false; }, 'K', 0x4B01,
         0x4B01},
        {"not admin", [](card_model::Firmware& f) { f.current.administrator = false; }, 'K', 0x0007,
         0x0007},
        {"nobody", [](card_model::Firmware& f) { f.current.slot.reset(); }, '*', 0x0007, 0x0007},
        {"read refused", [](card_model::Firmware& f) { f.settings.list_read_permitted = false; },
         'K', 0x2A01, 0x0000},
        {"write refused", [](card_model::Firmware& f) { f.settings.list_write_permitted = false; },
         '*', 0x0000, 0x2A01},
        {"NV memory", [](card_model::Firmware& f) { f.settings.nv_memory_error = true; }, 'K',
         0x0008, 0x0008},
        {"memory", [](card_model::Firmware& f) { f.settings.memory_error = true; }, '*', 0x0006,
         0x0006},
        {"letter", [](card_model::Firmware&) {}, 'k', 0x000A, 0x000A},
        {"disabled",
         [](card_model::Firmware& f) {
             f.settings.disabled_handlers = {0x0500, 0x0501};
         },
         'K', 0x000E, 0x000E},
    };
    for (const Case& c : cases) {
        // The firmware is reset before each row, so only that row's setup is in force and no
        // location stored by an earlier row carries over.
        fw() = card_model::default_firmware();
        c.setup(fw());
        EXPECT_EQ(host.read_command(cmd_get_list, {c.letter}).status, c.get_status) << c.name;
        const Result set = host.write_command(cmd_set_list, {c.letter}, Bytes(1034, 7));
        EXPECT_EQ(set.status, c.set_status) << c.name;
        // An accepted set shows two frames, the status before the data phase and the one after it.
        // A refusal ends at the single status frame with no data phase.
        EXPECT_EQ(set.frames.size(), c.set_status == 0 ? 2u : 1u) << c.name;
    }
}

// --- users ---

TEST_F(CommandsTest, CurrentUserRecordComesFromItsSlotAndSession) {
    fw().current.slot = 1;
    fw().current.aum_type = 0xBEEF;
    fw().current.successful_logons = 300;
    fw().current.failed_logons = 4;
    fw().current.blocked = true;
    fw().current.administrator = false;
    fw().current.manual_password_change = false;
    fw().current.autologon = true;
    const Result r = host.read_command(cmd_current_user);
    ASSERT_TRUE(r.ok);
    // The 146-byte record starts with the slot user's AUM id and has its login name at byte 104.
    // The session's AUM type and its successful and failed logon counts follow as words at 136,
    // 138 and 140. Bytes 142 to 145 are four flag bytes, 'K' for a set flag and 0 for a clear one;
    // with the flags above they read 'K', 0, 0, 'K'.
    ASSERT_EQ(r.data.size(), 146u);
    // Index 1 because the session's slot was set to 1 above.
    const auto& user = fw().users[1];
    EXPECT_TRUE(std::equal(user.aum_id.begin(), user.aum_id.end(), r.data.begin()));
    EXPECT_TRUE(std::equal(user.names.login.begin(), user.names.login.end(), r.data.begin() + 104));
    EXPECT_EQ(u16_at(r.data, 136), 0xBEEF);
    EXPECT_EQ(u16_at(r.data, 138), 300);
    EXPECT_EQ(u16_at(r.data, 140), 4);
    EXPECT_EQ(r.data[142], 'K');
    EXPECT_EQ(r.data[143], 0);
    EXPECT_EQ(r.data[144], 0);
    EXPECT_EQ(r.data[145], 'K');
}

TEST_F(CommandsTest, CurrentUserRefusals) {
    fw().current.slot.reset();
    EXPECT_EQ(host.read_command(cmd_current_user).status, 0x4B01);
    fw().settings.mode_ok = false;
    // Both conditions now hold and the answer is 0x0001, so the mode check comes before the slot
    // check.
    EXPECT_EQ(host.read_command(cmd_current_user).status, 0x0001);
}

TEST_F(CommandsTest, UserDatabaseRecords) {
    const Result first = host.read_command(cmd_userdb, u16le(0));
    ASSERT_TRUE(first.ok);
    // Records are 180 bytes. Slot 0 of the default firmware has 0xDEAF at offset 136, and slot 999
    // is free and reads as zeros. Index 1000 is refused with 0x000A, so valid indices run from 0
    // to 999.
    ASSERT_EQ(first.data.size(), 180u);
    EXPECT_EQ(u16_at(first.data, 136), 0xDEAF);
    const Result last = host.read_command(cmd_userdb, u16le(999));
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.data, Bytes(180, 0)) << "a free slot";
    EXPECT_EQ(host.read_command(cmd_userdb, u16le(1000)).status, 0x000A);
}

TEST_F(CommandsTest, UserDatabaseRefusals) {
    // Each refusal keeps the ones set before it, so the answers show precedence. The mode check
    // (0x0001) comes before the read permission (0x4B01), which comes before the administrator
    // check (0x0007).
    fw().current.administrator = false;
    EXPECT_EQ(host.read_command(cmd_userdb, u16le(0)).status, 0x0007);
    fw().settings.userdb_read_permitted = false;
    EXPECT_EQ(host.read_command(cmd_userdb, u16le(0)).status, 0x4B01);
    fw().settings.mode_ok = false;
    EXPECT_EQ(host.read_command(cmd_userdb, u16le(0)).status, 0x0001);
}

// --- iButton ---

namespace {

using card_model::Medium;
using card_model::Reader;

// One row per attached-medium situation. It holds the reader state, the medium type, whose AUM id
// the medium carries and the session's autologon flag. It also holds the statuses expected from
// the AUM check and from page reads and writes.
struct IButtonCase {
    const char* name;
    Reader reader;
    Medium medium;
    int owner; // slot whose AUM is attached; -1: an unregistered one
    bool autologon;
    uint16_t check_status;
    uint16_t page_status;
};

// The own AUM passes the check only with autologon on, and its pages answer 0x611C either way.
// Another user's AUM answers 0x191C to the check and 0x001C to pages. A plain iButton is the only
// row whose pages answer 0. Each reader fault gives one status to both.
const IButtonCase ibutton_cases[] = {
    {"own AUM", Reader::ok, Medium::aum, 0, true, 0x0000, 0x611C},
    {"autologon off", Reader::ok, Medium::aum, 0, false, 0x0001, 0x611C},
    {"other user's AUM", Reader::ok, Medium::aum, 1, true, 0x191C, 0x001C},
    {"unregistered AUM", Reader::ok, Medium::aum, -1, true, 0x4B1C, 0x4B1C},
    {"CDM", Reader::ok, Medium::cdm, -1, true, 0x2A1C, 0x2A1C},
    {"plain iButton", Reader::ok, Medium::other, -1, true, 0x001C, 0x0000},
    {"nothing", Reader::ok, Medium::none, -1, true, 0x0112, 0x0112},
    {"short", Reader::bus_short, Medium::aum, 0, true, 0x0212, 0x0212},
    {"no reader", Reader::no_link, Medium::aum, 0, true, 0x0312, 0x0312},
    {"wrong medium", Reader::wrong_medium, Medium::aum, 0, true, 0x0412, 0x0412},
    {"medium CRC", Reader::crc_error, Medium::aum, 0, true, 0x0512, 0x0512},
    {"I/O", Reader::io_error, Medium::aum, 0, true, 0x0003, 0x0003},
};

} // namespace

TEST_F(CommandsTest, AttachedIButtonDecidesAumCheckAndPageAccess) {
    for (const IButtonCase& c : ibutton_cases) {
        fw() = card_model::default_firmware();
        auto& b = fw().ibutton;
        b.reader = c.reader;
        b.medium = c.medium;
        // An owner of -1 puts the id {9, 9, 9} on the medium. Any other owner puts on that slot
        // user's AUM id.
        b.id_sn = c.owner < 0 ? card_model::AumId{9, 9, 9} : fw().users[c.owner].aum_id;
        fw().current.autologon = c.autologon;
        EXPECT_EQ(host.short_command(cmd_check_aum).status, c.check_status) << c.name;
        // A read and a write of page 0 must answer the same status in every row. The write body is
        // the page word followed by 32 data bytes.
        EXPECT_EQ(host.short_command(cmd_ibutton_read_page, u16le(0)).status, c.page_status)
            << c.name;
        EXPECT_EQ(host.short_command(cmd_ibutton_write_page, concat(u16le(0), Bytes(32, 1))).status,
                  c.page_status)
            << c.name;
    }
}

TEST_F(CommandsTest, CardErrorsOnAumCheckAndPageAccess) {
    fw().ibutton.medium = Medium::other;
    fw().settings.nv_memory_error = true;
    EXPECT_EQ(host.short_command(cmd_check_aum).status, 0x0008);
    EXPECT_EQ(host.short_command(cmd_ibutton_read_page, u16le(0)).status, 0x0008);
    // Memory_error is added while nv_memory_error is still set, and the answer changes from 0x0008
    // to 0x0006. The memory error therefore takes precedence.
    fw().settings.memory_error = true;
    EXPECT_EQ(host.short_command(cmd_check_aum).status, 0x0006);
    EXPECT_EQ(host.short_command(cmd_ibutton_write_page, concat(u16le(0), Bytes(32, 0))).status,
              0x0006);
}

TEST_F(CommandsTest, PlainIButtonPagesAreWrittenAndReadBack) {
    fw().ibutton.medium = Medium::other;
    Bytes page(32);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(0x40 + i);
    ASSERT_EQ(host.short_command(cmd_ibutton_write_page, concat(u16le(15), page)).status, 0);
    const Result r = host.short_command(cmd_ibutton_read_page, u16le(15));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.data, page);
    // Page 15 is accepted and page 16 answers 0x0003. A write with 30 data bytes instead of 32 is
    // refused with 0x000A.
    EXPECT_EQ(host.short_command(cmd_ibutton_read_page, u16le(16)).status, 0x0003);
    EXPECT_EQ(host.short_command(cmd_ibutton_write_page, concat(u16le(1), Bytes(30, 0))).status,
              0x000A);
}

TEST_F(CommandsTest, IButtonIdentifierOfWhateverIsAttached) {
    fw().ibutton.medium = Medium::cdm;
    fw().ibutton.id_sn = {1, 2, 3, 4, 5, 6, 7, 8};
    const Result r = host.short_command(cmd_ibutton_id);
    EXPECT_EQ(r.status, 0);
    // The identifier is answered for a CDM as its eight raw bytes. With no medium the answer is
    // 0x0112. When the mode is bad, 0x0001 comes back before the missing medium is reported.
    EXPECT_EQ(r.data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    fw().ibutton.medium = Medium::none;
    EXPECT_EQ(host.short_command(cmd_ibutton_id).status, 0x0112);
    fw().settings.mode_ok = false;
    EXPECT_EQ(host.short_command(cmd_ibutton_id).status, 0x0001);
}

// --- OS integrity ---

namespace {

// Splits v into two little-endian words, low half first, giving four bytes low byte first.
Bytes u32le(uint32_t v) {
    return concat(u16le(static_cast<uint16_t>(v)), u16le(v >> 16));
}

} // namespace

TEST_F(CommandsTest, SetOsIntegrityAnswersTheEntriesLeftFree) {
    const Result r = host.short_command(cmd_set_os_integrity, concat(u32le(3600), u32le(24)));
    EXPECT_EQ(r.status, 0);
    // The request is the period and then the reserve, both 32-bit. The answer is the count of free
    // entries: reserving 24 leaves 1024 - 24 = 1000.
    EXPECT_EQ(r.data, u32le(1024 - 24));
    EXPECT_TRUE(fw().os_integrity.configured);
    EXPECT_EQ(fw().os_integrity.period, 3600u);
    struct Case {
        uint32_t period;
        uint32_t reserve;
        uint16_t status;
    };
    // A period of 0 or 86401 is refused with 0x000A, while 86400 and 1 are accepted. A reserve of
    // 1025 is refused with 0x000C, and 1024 is accepted.
    for (const Case& c : {Case{0, 1, 0x000A}, Case{86401, 1, 0x000A}, Case{86400, 1025, 0x000C},
                          Case{1, 1024, 0x0000}}) {
        EXPECT_EQ(
            host.short_command(cmd_set_os_integrity, concat(u32le(c.period), u32le(c.reserve)))
                .status,
            c.status)
            << c.period << " " << c.reserve;
    }
}

TEST_F(CommandsTest, UpdateOsIntegrityReplacesTheEntries) {
    Bytes entries;
    for (uint8_t i = 0; i < 16; ++i)
        entries.push_back(i);
    // Entries are 8 bytes each. The count word 2 with bytes 0 to 15 makes two entries, the second
    // starting with byte 8.
    const Result r = host.write_command(cmd_update_os_integrity, u16le(2), entries);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(fw().os_integrity.entries.size(), 2u);
    EXPECT_EQ(fw().os_integrity.entries[1][0], 8);
    // A count of 65 with its 520 bytes is refused with 0x0004.
    EXPECT_EQ(host.write_command(cmd_update_os_integrity, u16le(65), Bytes(520, 0)).status, 0x0004);
    // A count of 0 gets no data phase, only the status frame, and it empties the entry list.
    const Result none = host.write_command(cmd_update_os_integrity, u16le(0), {});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.frames.size(), 1u) << "no data phase for no entries";
    EXPECT_TRUE(fw().os_integrity.entries.empty());
}

TEST_F(CommandsTest, OsIntegrityCommands2And3) {
    EXPECT_EQ(host.short_command(cmd_os_integrity_cmd2).status, 0);
    // Command 3 answers 0x0014 until set_os_integrity has run, while command 2 works without it.
    // The run counters count only accepted runs, so the refused command 3 leaves cmd3_runs at 1.
    EXPECT_EQ(host.short_command(cmd_os_integrity_cmd3).status, 0x0014);
    host.short_command(cmd_set_os_integrity, concat(u32le(60), u32le(1)));
    EXPECT_EQ(host.short_command(cmd_os_integrity_cmd3).status, 0);
    EXPECT_EQ(fw().os_integrity.cmd2_runs, 1u);
    EXPECT_EQ(fw().os_integrity.cmd3_runs, 1u);
    fw().current.administrator = false;
    EXPECT_EQ(host.short_command(cmd_os_integrity_cmd2).status, 0x0007);
    EXPECT_EQ(host.short_command(cmd_os_integrity_cmd3).status, 0x0007);
}

// --- all commands ---

TEST_F(CommandsTest, EveryHandlerCanBeDisabled) {
    // Each listed code is sent with the bytes 'K', 0. While the code is in disabled_handlers it
    // must answer 0x000E. Once re-enabled it must answer anything else, whether success or another
    // refusal.
    const uint16_t codes[] = {0x0000, 0x0003, 0x0500, 0x0501, 0x0600, 0x0601, 0x0602,
                              0x0603, 0x0804, 0x0900, 0x0A00, 0x0B00, 0x0B01, 0x0B02,
                              0x0E00, 0x0F00, 0x0F01, 0x0F02, 0x0F03};
    for (uint16_t code : codes) {
        fw().settings.disabled_handlers = {code};
        const Result r = host.short_command(code, {'K', 0});
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0x000E) << std::hex << code;
        fw().settings.disabled_handlers.clear();
        EXPECT_NE(host.short_command(code, {'K', 0}).status, 0x000E) << std::hex << code;
    }
    // An unknown code gets the same 0x000E as a disabled handler.
    EXPECT_EQ(host.short_command(0x0700).status, 0x000E) << "no such command";
}

TEST_F(CommandsTest, LogAccessRefused) {
    fw().settings.log_access_permitted = false;
    // Every command gets the same seek body, the integrity read included, because only the status
    // is compared.
    for (uint16_t code : {cmd_mainlog_seek, cmd_integritylog_seek, cmd_integritylog_read})
        EXPECT_EQ(host.short_command(code, seek_req(0, 2)).status, 0x0001) << code;
    EXPECT_EQ(host.read_command(cmd_mainlog_read).status, 0x0001);
    fw().settings.log_access_permitted = true;
    // With access allowed again, a non-volatile memory error refuses the main-log read with
    // 0x0008.
    fw().settings.nv_memory_error = true;
    EXPECT_EQ(host.read_command(cmd_mainlog_read).status, 0x0008);
}
