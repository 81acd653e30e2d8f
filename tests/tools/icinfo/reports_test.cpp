// Every report, as text and as CSV, against the card model behind the driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_pc.h"
#include "record_builder.h"
#include "run_icinfo.h"

namespace {

using card_model::Firmware;

const card_model::AumId kAdminAum = {0x0C, 0x3A, 0x51, 0x7E, 0x10, 0x00, 0x00, 0x9B};

// Counts occurrences, overlapping ones included, because each search resumes one byte after the
// last hit: count("aaa", "aa") is 2.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Puts between only between the copies: repeated("01", 3, ".") is "01.01.01".
std::string repeated(const std::string& part, std::size_t times, const std::string& between = "") {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += (i ? between : "") + part;
    return text;
}

// A main-log record of the logged-in administrator.
card_model::MainLogRecord admin_record(const Firmware& fw, uint16_t event, uint16_t session) {
    // The time pair is minutes then hours, and the date is day, month, year: {15, 9} and {2, 9,
    // 2019} print as 09:15 and 02/09/2019 in the reports below.
    card_model::MainLogRecord record;
    record.aum_id = fw.users[0].aum_id;
    record.names = fw.users[0].names;
    record.time = {15, 9};
    record.date = {2, 9, 2019};
    record.event = event;
    record.session = session;
    return record;
}

class Reports : public ::testing::Test {
protected:
    // Firmware edits made through pc persist across every icinfo run in the same test, as the
    // repeated runs over one edited log rely on.
    CardPc pc;
};

} // namespace

TEST_F(Reports, DeviceIdentificationAsCsvAndText) {
    pc.edit([](Firmware& fw) {
        fw.device.serial = 1234;
        fw.device.produced_time = {5, 9};
        fw.device.produced_date = {3, 7, 2010};
        fw.device.installed_time = {20, 15};
        fw.device.installed_date = {1, 12, 2011};
        fw.device.status_letter = 'K';
        fw.device.device_id.fill(0x01);
    });
    // -p and -t switch between CSV and text for the reports that follow, so the CSV device row
    // comes first and the text block second.
    const IcinfoRun run = run_icinfo_with({"-p", "-d", "-t", "-d"});
    // Status letter 'K' is byte 0x4B, shown by name and as hex. The 32 ID bytes are dot-separated
    // in CSV and run together in text.
    EXPECT_EQ(run.out,
              "Device SN;Production time;Production date;Installation time;Installation date;"
              "Device status (str);Device status (code);Device ID\n"
              "1234;09:05;03/07/2010;15:20;01/12/2011;ARM ABI;4B;" +
                  repeated("01", 32, ".") +
                  "\n"
                  "---------< Device identification information >---------\n"
                  "Device serial number .............. 1234\n"
                  "Device production time ............ 09:05\n"
                  "Device production date ............ 03/07/2010\n"
                  "Device installation time .......... 15:20\n"
                  "Device installation date .......... 01/12/2011\n"
                  "Device status ..................... ARM ABI (4B)\n"
                  "Device ID ......................... " +
                  repeated("01", 32) + "\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(Reports, DeviceStatusLetters) {
    // '*', 'a' and 'X' are 0x2A, 0x61 and 0x58, the codes in brackets. A letter without a name
    // prints as Unknown status.
    const struct {
        uint8_t letter;
        std::string shown;
    } cases[] = {{'*', "ARM DL (2A)"}, {'a', "Standalone ARM (61)"}, {'X', "Unknown status (58)"}};
    for (const auto& c : cases) {
        // Only the letter changes between cases; the rest of the firmware stays as the fixture
        // built it.
        pc.edit([&](Firmware& fw) { fw.device.status_letter = c.letter; });
        const IcinfoRun run = run_icinfo_with({"-d", "-p"});
        EXPECT_NE(run.out.find("Device status ..................... " + c.shown + "\n"),
                  std::string::npos)
            << c.shown;
    }
}

TEST_F(Reports, CurrentUserAsTextAndCsv) {
    const IcinfoRun run = run_icinfo_with({"-w", "-p", "-w"});
    // The text block precedes the CSV block, as the options order them, and names are compared in
    // cp1251.
    EXPECT_EQ(run.out, cp1251("---------< Current user information >---------\n"
                              "AUM ID ...................... 0C.3A.51.7E.10.00.00.9B\n"
                              "User last name .............. Корнилов\n"
                              "User first name ............. Андрей\n"
                              "User father's name .......... Викторович\n"
                              "User OS login ............... akornilov\n"
                              "User successful logins ...... 27\n"
                              "User failed logins .......... 2\n"
                              "User is blocked ............. NO\n"
                              "User is administrator ....... YES\n"
                              "User could change password .. YES\n"
                              "User autologon enabled ...... YES\n"
                              "AUM ID;Last name;First name;Fathers name;Login;Successful logins;"
                              "Failed logins;Blocked flag;Administrator;Change password "
                              "permission;Autologon enabled\n"
                              "0C.3A.51.7E.10.00.00.9B;Корнилов;Андрей;Викторович;akornilov;27;2;"
                              "NO;YES;YES;YES\n"));
    EXPECT_EQ(run.status, 0);
}

TEST_F(Reports, NamesAreShownWholeAndQuotedInCsv) {
    // The 32-character last name prints uncut. Only the first name (holding ';') and the login
    // (holding a quote and a comma) are quoted, with the login's quote doubled; a space alone
    // needs no quotes.
    pc.edit([](Firmware& fw) {
        fw.users[0].names.last = card_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
        fw.users[0].names.first = card_text("Smith;Jr");
        fw.users[0].names.father = card_text("Ivan Petrovich");
        fw.users[0].names.login = card_text("a\"b,c");
    });
    const IcinfoRun run = run_icinfo_with({"-p", "-w"});
    EXPECT_NE(
        run.out.find("\n0C.3A.51.7E.10.00.00.9B;ABCDEFGHIJKLMNOPQRSTUVWXYZ012345;\"Smith;Jr\";"
                     "Ivan Petrovich;\"a\"\"b,c\";27;"),
        std::string::npos)
        << run.out;
}

TEST_F(Reports, TotalsAsCsvThenText) {
    pc.edit([](Firmware& fw) {
        fw.main_log.records.clear();
        // The totals are the lengths of the record lists: none in the main log and three in the
        // integrity log.
        fw.integrity_log.records.resize(3);
    });
    const IcinfoRun run = run_icinfo_with({"-p", "-n", "-t", "-n"});
    EXPECT_EQ(run.out, "Main log records count;Integrity log records count\n0;3\n"
                       "Main log records count ........ 0\n"
                       "Integrity log records count ... 3\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(Reports, CountsStayDecimalAfterTheHexadecimalIdentification) {
    pc.edit([](Firmware& fw) {
        fw.main_log.records.resize(12);
        fw.integrity_log.records.resize(255);
    });
    // The device status code is printed in hex just before, yet 12 and 255 must still print in
    // decimal, not as C and FF.
    const IcinfoRun run = run_icinfo_with({"-d", "-n"});
    EXPECT_NE(run.out.find("\nMain log records count ........ 12\n"
                           "Integrity log records count ... 255\n"),
              std::string::npos);
}

TEST_F(Reports, UserDatabaseAsTextNeverShowsThePassword) {
    pc.edit([](Firmware& fw) { fw.users[0].password = card_text("секрет42"); });
    // -c 2 with no -s begins at record 1, so 0001 and 0002 appear.
    const IcinfoRun text = run_icinfo_with({"-c", "2", "-u"});
    EXPECT_EQ(text.out, cp1251("--------------------<0001>--------------------\n"
                               "ID SN ....................... 0C.3A.51.7E.10.00.00.9B\n"
                               "AUM initialization date ..... 02/09/2019\n"
                               "User last name .............. Корнилов\n"
                               "User first name ............. Андрей\n"
                               "User father's name .......... Викторович\n"
                               "User OS login ............... akornilov\n"
                               "User role ................... Administrator\n"
                               "Password expiry (days) ...... 90\n"
                               "Password expiry (count) ..... 500\n"
                               "IK expiry (days) ............ 365\n"
                               "Password .................... ''\n"
                               "--------------------<0002>--------------------\n"
                               "ID SN ....................... 0C.44.19.02.11.00.00.3E\n"
                               "AUM initialization date ..... 03/09/2019\n"
                               "User last name .............. Лебедева\n"
                               "User first name ............. Ольга\n"
                               "User father's name .......... Сергеевна\n"
                               "User OS login ............... olebedeva\n"
                               "User role ................... User\n"
                               "Password expiry (days) ...... 60\n"
                               "Password expiry (count) ..... 300\n"
                               "IK expiry (days) ............ 365\n"
                               "Password .................... ''\n"));
    // Start 0 is raised to record 1, the same record as above.
    const IcinfoRun csv = run_icinfo_with({"-s", "0", "-c", "1", "-p", "-u"});
    EXPECT_EQ(csv.out, cp1251("Record number;AUM ID;Initialization Date;Last name;First name;"
                              "Fathers name;Login;User role;Password expiry (days);Password "
                              "expiry (count);IK expiry (days);Password\n"
                              "1;0C.3A.51.7E.10.00.00.9B;02/09/2019;Корнилов;Андрей;Викторович;"
                              "akornilov;Administrator;90;500;365;\n"));
    // The password must appear in neither code page, whichever one it might have been written in.
    for (const std::string& out : {text.out, csv.out}) {
        EXPECT_EQ(out.find(cp1251("секрет")), std::string::npos);
        EXPECT_EQ(out.find(cp866("секрет")), std::string::npos);
    }
}

TEST_F(Reports, UserDatabaseRanges) {
    const IcinfoRun tail = run_icinfo_with({"-s", "990", "-c", "50", "-p", "-u"});
    // Records 990 through 1000 make 11 rows plus the header, 12 line ends: the range stops at 1000
    // though 50 were asked for.
    EXPECT_EQ(count(tail.out, "\n"), 12u);
    // An empty slot prints a zero ID, its date as 00/00/0, empty names, the role as Unknown and
    // zero expiries.
    EXPECT_NE(tail.out.find("\n990;00.00.00.00.00.00.00.00;00/00/0;;;;;Unknown;0;0;0;\n"),
              std::string::npos);
    EXPECT_NE(tail.out.find("\n1000;00.00.00.00.00.00.00.00;"), std::string::npos);
    EXPECT_EQ(tail.status, 0);

    const IcinfoRun header_only = run_icinfo_with({"-c", "0", "-p", "-u"});
    // With count 0 the CSV report prints its header only, the text report prints nothing, and both
    // succeed.
    EXPECT_EQ(count(header_only.out, "\n"), 1u);
    EXPECT_EQ(header_only.status, 0);

    const IcinfoRun nothing = run_icinfo_with({"-c", "0", "-u"});
    EXPECT_EQ(nothing.out, "");
    EXPECT_EQ(nothing.status, 0);

    const IcinfoRun below = run_icinfo_with({"-s", "-7", "-c", "1", "-p", "-u"});
    // A negative start is raised to record 1.
    EXPECT_NE(below.out.find("\n1;0C.3A.51.7E.10.00.00.9B;"), std::string::npos);

    const IcinfoRun too_big = run_icinfo_with({"-s", "1001", "-u"});
    // This start error goes to stdout, unlike the log start error below.
    EXPECT_EQ(too_big.out, "Error: too big starting record number specified.\n");
    EXPECT_EQ(too_big.err, "");
    EXPECT_EQ(too_big.status, 1);
}

TEST_F(Reports, EmptyLogsSayNothingToShowAndSucceed) {
    pc.edit([](Firmware& fw) {
        fw.main_log.records.clear();
        fw.integrity_log.records.clear();
    });
    const IcinfoRun run = run_icinfo_with({"-p", "-m", "-i"});
    // Empty logs are not an error, so the status is 0.
    EXPECT_EQ(run.out, "Main log is empty. Nothing to show.\n"
                       "Integrity log is empty. Nothing to show.\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(Reports, LogStartAtTheEndGoesToStandardError) {
    pc.edit([](Firmware& fw) { fw.integrity_log.records.resize(5); });
    // Five records are numbered 0 to 4, so start 5 is past the end, and this error goes to stderr.
    const IcinfoRun run = run_icinfo_with({"-s", "5", "-i"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: too big starting record number specified.\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(Reports, MainLogRangesAndTheTextRecord) {
    pc.edit([](Firmware& fw) {
        fw.main_log.records.clear();
        for (uint16_t session = 1; session <= 8; ++session)
            fw.main_log.records.push_back(admin_record(fw, 0x0010, session));
    });
    // Record 0001 carries session 2. The last name is padded to 32 columns before the AUM ID,
    // which is printed here without dots.
    const std::string record_1 =
        cp1251("----------------------------------<0001>----------------------------------\n"
               "0002 - 02/09/2019 09:15 Корнилов                         0C3A517E1000009B\n"
               "Андрей Викторович (akornilov)\n"
               "[00002]: Успешная аутентификация\n");
    const IcinfoRun two = run_icinfo_with({"-s", "1", "-c", "2", "-m"});
    EXPECT_EQ(two.out.substr(0, record_1.size()), record_1);
    // '----<' opens each record's header, so counting it counts records.
    EXPECT_EQ(count(two.out, "----<"), 2u);

    const IcinfoRun last = run_icinfo_with({"-s", "6", "-c", "3", "-m"});
    // Start 6 with count 3 gives only records 6 and 7, since the eighth record is index 7.
    EXPECT_EQ(count(last.out, "----<"), 2u);
    EXPECT_NE(last.out.find("<0007>"), std::string::npos);

    const IcinfoRun twice = run_icinfo_with({"-c", "5", "-m", "-c", "-1", "-m"});
    // -c 5 prints five records from 0, then -c -1 prints all eight, making 13 headers in one run.
    EXPECT_EQ(count(twice.out, "----<"), 13u);
    EXPECT_EQ(twice.status, 0);
}

TEST_F(Reports, MainLogLastNameFillsItsColumn) {
    pc.edit([](Firmware& fw) {
        fw.main_log.records = {admin_record(fw, 0x0010, 1)};
        fw.main_log.records[0].names.last = card_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    });
    const IcinfoRun run = run_icinfo_with({"-m"});
    // A 32-character name fills the column exactly, leaving one space before the ID.
    EXPECT_NE(run.out.find("\n0001 - 02/09/2019 09:15 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 "
                           "0C3A517E1000009B\n"),
              std::string::npos);
}

TEST_F(Reports, MainLogCsvRowsQuoteMessagesWithCommas) {
    pc.edit([](Firmware& fw) {
        fw.main_log.records = {admin_record(fw, 0x0010, 1), admin_record(fw, 0x0080, 2)};
        // Only the second record gets parameter bytes. Its message contains commas, so its CSV
        // field is quoted while the first one is not.
        fw.main_log.records[1].params = {0x40, 0xE2, 0x01, 0x00};
    });
    const IcinfoRun run = run_icinfo_with({"-p", "-m"});
    // Log record numbers start at 0 in CSV, unlike those of the user database.
    EXPECT_EQ(run.out,
              cp1251("Record number;Session ID;Record Date;Record Time;AUM ID;Last name;First "
                     "name;Fathers name;Login;Message text\n"
                     "0;1;02/09/2019;09:15;0C.3A.51.7E.10.00.00.9B;Корнилов;Андрей;Викторович;"
                     "akornilov;[00001]: Успешная аутентификация\n"
                     "1;2;02/09/2019;09:15;0C.3A.51.7E.10.00.00.9B;Корнилов;Андрей;Викторович;"
                     "akornilov;\"[00002]: Ошибка: истекло время, отведенное на подтверждение "
                     "целостности поставленного на контроль объекта ОС No 23456\"\n"));
}

// The first message is exactly 74 columns long, so its text ends with a line break of its own.
TEST_F(Reports, IntegrityLogAsTextAndCsv) {
    // Each integrity record is given as session, code and object. The start of -3 is raised to
    // record 0.
    pc.edit([](Firmware& fw) { fw.integrity_log.records = {{7, 0x9005, 0x0201}, {8, 0x8028, 0}}; });
    const IcinfoRun run = run_icinfo_with({"-s", "-3", "-i", "-p", "-i"});
    // The second message wraps after '(MBR, ', keeping its trailing space. In CSV both messages
    // are whole and quoted because of their commas.
    EXPECT_EQ(
        run.out,
        cp1251("----------------------------------<0000>----------------------------------\n"
               "[00007]: Ошибка проверки имитовставки загрузочного сектора ЖМД 2, раздел 2\n\n"
               "----------------------------------<0001>----------------------------------\n"
               "[00008]: Завершено формирование имитовставок загрузочных записей (MBR, \n"
               "EBR) и загрузочных секторов ЖМД\n"
               "Record number;Message text\n"
               "0;\"[00007]: Ошибка проверки имитовставки загрузочного сектора ЖМД 2, раздел 2\"\n"
               "1;\"[00008]: Завершено формирование имитовставок загрузочных записей (MBR, "
               "EBR) и загрузочных секторов ЖМД\"\n"));
    EXPECT_EQ(run.status, 0);
}

TEST_F(Reports, UnknownRoleAndTooLongLogs) {
    pc.edit([](Firmware& fw) {
        // A role value other than the known ones prints as Unknown.
        fw.users[0].role = 0xBEEF;
        fw.integrity_log.records.resize(32768);
    });
    const IcinfoRun users = run_icinfo_with({"-c", "1", "-p", "-u"});
    EXPECT_NE(users.out.find(cp1251(";akornilov;Unknown;90;")), std::string::npos);
    // A position of 0x8000 does not fit the answer's 16 bits: the report says why it stops.
    const IcinfoRun totals = run_icinfo_with({"-n"});
    EXPECT_EQ(totals.out,
              "Error: integrity log holds 32768 records or more, more than this tool can read.\n");
    EXPECT_EQ(totals.status, 1);
}

// The main log's read stops at the same count; the totals' way is shown above.
TEST_F(Reports, AMainLogTooLongToReadSaysSo) {
    pc.edit([](Firmware& fw) { fw.main_log.records.resize(32768); });
    // The CSV report prints only this error, with no header, and the run exits with status 1.
    const IcinfoRun run = run_icinfo_with({"-p", "-m"});
    EXPECT_EQ(run.out,
              "Error: main log holds 32768 records or more, more than this tool can read.\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(Reports, LongOptionsOfTextAndCsvTakeNoArgument) {
    // --csv and --text act like -p and -t and take no argument, so the output matches the short
    // forms.
    EXPECT_EQ(run_icinfo_with({"--csv", "-d"}).out, run_icinfo_with({"-p", "-d"}).out);
    EXPECT_EQ(run_icinfo_with({"--text", "--devid"}).out, run_icinfo_with({"-t", "-d"}).out);
    // --start=2 with --count 1 gives the header plus the record numbered 2.
    const IcinfoRun range = run_icinfo_with({"--start=2", "--count", "1", "--csv", "--intlog"});
    EXPECT_EQ(count(range.out, "\n"), 2u);
    EXPECT_EQ(range.out.substr(range.out.find('\n') + 1, 2), "2;");
}

// A conversion to the ANSI code page that fails: the first text that needs it names its field.
TEST_F(Reports, TextsThatCannotBeConvertedNameTheirField) {
    pc.configure([](machine::Config& config) {
        config.failing_calls = {{"WideCharToMultiByte", 87u}}; // ERROR_INVALID_PARAMETER
    });
    // Each of the four reports fails on its first text needing conversion, and the run still goes
    // on to the next report, ending with status 1.
    const IcinfoRun run = run_icinfo_with({"-w", "-c", "1", "-u", "-m", "-i"});
    EXPECT_EQ(run.out,
              "Error: failed to convert 'last name' field of user DB record to console codepage.\n"
              "Error: failed to convert 'last name' field of user DB record to console codepage.\n"
              "Error: failed to convert 'last name' field of main log record to console "
              "codepage.\n"
              "Error: failed to convert 'message' field of integrity log record to console "
              "codepage.\n");
    EXPECT_EQ(run.status, 1);
}
