/*
 * Tests the loaders that run icinfo and turn its semicolon output into records, totals, log lines
 * and errors. The FakeIcinfoTest base provides a FakeIcinfo in fake_, on which each test lays out
 * output for an argument list before calling a loader. Tests then check the parsed fields, the
 * error text chosen from stdout, stderr or a start failure, and the recorded argument lists. User
 * loading pages through records 50 at a time and reports its progress on a QProgressBar.
 */
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"

#include <QProgressBar>
#include <QTextCodec>

#include <win32_testing.hpp>

#include <memory>

namespace {

using Fake = FakeIcinfo;

// Column headers as the loaders expect them; tests add data lines and pass the result through crlf
// so lines end as the tool's do.
const QByteArray deviceHeader = "Device SN;Production time;Production date;Installation time;"
                                "Installation date;Device status (str);Device status (code);"
                                "Device ID\n";
const QByteArray whoHeader = "AUM ID;Last name;First name;Fathers name;Login;Successful logins;"
                             "Failed logins;Blocked flag;Administrator;Change password "
                             "permission;Autologon enabled\n";
const QByteArray usersHeader = "Record number;AUM ID;Initialization Date;Last name;First name;"
                               "Fathers name;Login;User role;Password expiry (days);Password "
                               "expiry (count);IK expiry (days);Password\n";
const QByteArray totalsHeader = "Main log records count;Integrity log records count\n";

// Record numbers count from 1 in pages of 50: page 0 starts at record 1 and page 19 at record 951.
QStringList usersPage(int page) {
    return {"-s", QString::number(50 * page + 1), "-c", "50", "-p", "-u"};
}

// Builds a twelve-field user line with the given number, AUM ID and login. The trailing semicolon
// leaves the password field empty.
QByteArray userLine(int number, const QByteArray& aumId, const QByteArray& login) {
    return QByteArray::number(number) + ";" + aumId + ";02/09/2019;Last;First;Father;" + login +
           ";User;90;500;365;\n";
}

// A line with that AUM ID and no login; the empty-database test expects loadUsers to count none of
// these as users.
QByteArray emptySlot(int number) {
    return userLine(number, "00.00.00.00.00.00.00.00", "");
}

} // namespace

class DeviceLoadersTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    // No output is laid out, so each loader sees empty output. The log pages show that the count
    // is end minus start (250 - 200 = 50, 100 - 0 = 100) and that the log kind picks -m or -i.
    void eachLoaderRunsTheToolWithItsArguments() {
        QProgressBar bar;
        loadKeyInfo();
        loadDeviceInfo();
        loadWhoInfo();
        loadLogTotals();
        QStringList lines;
        loadLogPage(MainLog, 200, 250, lines);
        loadLogPage(IntegrityLog, 0, 100, lines);
        loadUsers(&bar);
        const QList<QStringList> expected = {
            {"-k"},
            {"-p", "-d"},
            {"-p", "-w"},
            {"-p", "-n"},
            {"-s", "200", "-c", "50", "-p", "-m"},
            {"-s", "0", "-c", "100", "-p", "-i"},
            // An empty output ends the user paging at its first page.
            usersPage(0)};
        QCOMPARE(fake_->runs(), expected);
    }

    void theKeyInfoIsTheWholeOutput() {
        // Stdout is taken verbatim, CR LF included, and stderr becomes the error.
        fake_->setOutput({"-k"}, "Checking connected AUM ... Error: AUM wasn't connected.\r\n",
                         "warn");
        const auto info = loadKeyInfo();
        QCOMPARE(info->text,
                 QString("Checking connected AUM ... Error: AUM wasn't connected.\r\n"));
        QCOMPARE(info->error, QString("warn"));
    }

    void theDeviceRecordFollowsTheDataLine() {
        // The one data line after the header maps in column order onto the eight device fields.
        fake_->setOutput({"-p", "-d"},
                         Fake::crlf(deviceHeader + "1042;14:30;12/03/2019;09:15;02/09/2019;"
                                                   "ARM ABI;4B;A0.A1\n"));
        const auto info = loadDeviceInfo();
        QCOMPARE(info->error, QString());
        const QStringList fields = {info->serialNumber,     info->productionTime,
                                    info->productionDate,   info->installationTime,
                                    info->installationDate, info->statusText,
                                    info->statusCode,       info->deviceId};
        QCOMPARE(fields, QStringList({"1042", "14:30", "12/03/2019", "09:15", "02/09/2019",
                                      "ARM ABI", "4B", "A0.A1"}));
    }

    // With empty stderr and no header, the whole output is the error. Non-empty stderr wins over
    // any output. Empty streams give an empty error and still no fields. The device and
    // current-user loaders follow the same rules.
    void deviceAndCurrentUserErrors_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<QString>("error");
        QTest::newRow("message only")
            << QByteArray("Error: failed to read device identification information "
                          "(0xE0000105).\r\n")
            << QByteArray()
            << "Error: failed to read device identification information (0xE0000105).\r\n";
        QTest::newRow("standard error")
            << QByteArray("a\r\nb\r\nc\r\n") << QByteArray("bad") << "bad";
        QTest::newRow("nothing at all") << QByteArray() << QByteArray() << "";
    }
    void deviceAndCurrentUserErrors() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errorText);
        QFETCH(QString, error);
        fake_->setOutput({"-p", "-d"}, output, errorText);
        fake_->setOutput({"-p", "-w"}, output, errorText);
        const auto device = loadDeviceInfo();
        QCOMPARE(device->error, error);
        QCOMPARE(device->serialNumber, QString());
        const auto who = loadWhoInfo();
        QCOMPARE(who->error, error);
        QCOMPARE(who->aumId, QString());
    }

    void aMissingToolIsTheDeviceError() {
        // Dropping the fake first lets its destructor restore PATH before PATH is saved and
        // pointed nowhere, so icinfo cannot be started.
        fake_.reset();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        const auto device = loadDeviceInfo();
        qputenv("PATH", path);
        QCOMPARE(device->error, QString("Error while starting icinfo"));
        QCOMPARE(device->statusCode, QString());
    }

    // The data line must have exactly eleven fields after splitting. A quoted "Ko;l" counts as one
    // field, and the trailing blank of "YES " is trimmed. With ten or twelve fields the login
    // stays empty, yet no error is reported.
    void theCurrentUserNeedsElevenFields_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("login");
        QTest::newRow("eleven") << QByteArray("0C.3A;\"Ko;l\";Ann;Iv;ann;27;2;NO;YES;yes;YES \n")
                                << "ann";
        QTest::newRow("twelve") << QByteArray("0C.3A;Kol;Ann;Iv;ann;27;2;NO;YES;yes;YES;x\n") << "";
        QTest::newRow("ten") << QByteArray("0C.3A;Kol;Ann;Iv;ann;27;2;NO;YES;yes\n") << "";
    }
    void theCurrentUserNeedsElevenFields() {
        QFETCH(QByteArray, line);
        QFETCH(QString, login);
        fake_->setOutput({"-p", "-w"}, Fake::crlf(whoHeader + line));
        const auto who = loadWhoInfo();
        QCOMPARE(who->error, QString());
        QCOMPARE(who->login, login);
        if (!login.isEmpty()) {
            QCOMPARE(who->lastName, QString("Ko;l"));
            QCOMPARE(who->autologonEnabled, QString("YES"));
            QCOMPARE(who->changePasswordPermission, QString("yes"));
        }
    }

    // Both counts are taken only from exactly one data line of two fields with stdout alone. A
    // field that is not a number or is negative becomes -1 on its own. One field, an extra line,
    // any stderr, or a message without a header turns both counts into -1.
    void logTotals_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("integrity");
        QTest::newRow("both") << totalsHeader + "12;7\n" << QByteArray() << 12 << 7;
        QTest::newRow("main not a number") << totalsHeader + "x;7\n" << QByteArray() << -1 << 7;
        QTest::newRow("negative") << totalsHeader + "-3;0\n" << QByteArray() << -1 << 0;
        QTest::newRow("one field") << totalsHeader + "12\n" << QByteArray() << -1 << -1;
        QTest::newRow("extra line") << totalsHeader + "12;7\nmore\n" << QByteArray() << -1 << -1;
        QTest::newRow("standard error") << totalsHeader + "12;7\n" << QByteArray("e") << -1 << -1;
        QTest::newRow("message only")
            << QByteArray("Error: main log access wasn't permitted.\n") << QByteArray() << -1 << -1;
    }
    void logTotals() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errorText);
        QFETCH(int, main);
        QFETCH(int, integrity);
        fake_->setOutput({"-p", "-n"}, Fake::crlf(output), errorText);
        const LogTotals totals = loadLogTotals();
        QCOMPARE(totals.main, main);
        QCOMPARE(totals.integrity, integrity);
    }

    // Twenty pages of 50 empty slots make 1000 records. The loader stops after the twentieth run
    // without asking for a twenty-first page. The bar expects a maximum of 1000 and a value of
    // 950, which is 19 × 50.
    void anEmptyUserDatabaseTakesTwentyRuns() {
        for (int page = 0; page < 20; ++page) {
            QByteArray output = usersHeader;
            for (int i = 1; i <= 50; ++i)
                output += emptySlot(50 * page + i);
            fake_->setOutput(usersPage(page), Fake::crlf(output));
        }
        QProgressBar bar;
        const auto users = loadUsers(&bar);
        QCOMPARE(users->users.size(), 0);
        QCOMPARE(users->error, QString());
        QCOMPARE(fake_->runs().size(), 20);
        QCOMPARE(fake_->runs().last(), usersPage(19));
        QCOMPARE(bar.maximum(), 1000);
        QCOMPARE(bar.value(), 950);
    }

    // Page 0 holds users at records 1 and 50 around 48 empty slots, and page 1 holds only an error
    // line after the header. The error keeps the CR left by splitting CR LF text at "\n", and the
    // two users found before it are kept.
    void anErrorLineEndsThePagingAndKeepsEarlierUsers() {
        QByteArray first = usersHeader + userLine(1, "0C.3A.51.7E.10.00.00.9B", "ann");
        for (int i = 2; i <= 49; ++i)
            first += emptySlot(i);
        first += userLine(50, "0C.44.19.02.11.00.00.3E", "bob");
        fake_->setOutput(usersPage(0), Fake::crlf(first));
        fake_->setOutput(usersPage(1),
                         Fake::crlf(usersHeader + "Error: wrong record number specified.\n"));
        QProgressBar bar;
        const auto users = loadUsers(&bar);
        QCOMPARE(users->error, QString("Error: wrong record number specified.\r"));
        QCOMPARE(users->users.size(), 2);
        QCOMPARE(users->users.at(0).login, QString("ann"));
        QCOMPARE(users->users.at(1).login, QString("bob"));
        QCOMPARE(users->users.at(1).recordNumber, QString("50"));
        QCOMPARE(users->users.at(1).ikExpiryDays, QString("365"));
        QCOMPARE(fake_->runs().size(), 2);
        QCOMPARE(bar.value(), 0);
    }

    void anErrorWithoutHeaderIsTheUsersError() {
        // Without a header, the first line is taken as the error, and no second page is asked for.
        fake_->setOutput(usersPage(0), Fake::crlf("Error: current user is NOT administrator.\n"));
        QProgressBar bar;
        const auto users = loadUsers(&bar);
        QCOMPARE(users->error, QString("Error: current user is NOT administrator.\r"));
        QCOMPARE(fake_->runs().size(), 1);
    }

    // Lines after the header are appended with their trailing CR, plus one empty string for the
    // final newline. An error line, English or Russian, is both returned and appended. Stderr is
    // returned whole with CR LF, and nothing is appended; neither is anything appended for a
    // message without a header.
    void logPages_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("lines");
        const QByteArray header = "Record number;Message text\n";
        QTest::newRow("one record")
            << header + "4;\"[00001]: a;b\"\n"
            << QByteArray() << "" << QStringList{"4;\"[00001]: a;b\"\r", ""};
        QTest::newRow("error line") << header + "Error: reached end of main log.\n"
                                    << QByteArray() << "Error: reached end of main log.\r"
                                    << QStringList{"Error: reached end of main log.\r", ""};
        QTest::newRow("Russian error line")
            << header + "ОШИБКА: x\n"
            << QByteArray() << "ОШИБКА: x\r" << QStringList{"ОШИБКА: x\r", ""};
        QTest::newRow("standard error")
            << QByteArray() << QByteArray("Error: too big starting record number specified.\n")
            << "Error: too big starting record number specified.\r\n"
            << QStringList();
        QTest::newRow("message without header")
            << QByteArray("Error: main log access wasn't permitted.\n") << QByteArray()
            << "Error: main log access wasn't permitted.\r" << QStringList();
    }
    void logPages() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errorText);
        QFETCH(QString, error);
        QFETCH(QStringList, lines);
        // The output is encoded in windows-1251 before the CR LF conversion, so the loader's
        // decoding has to turn the bytes back into the same Russian text.
        const QTextCodec* cp1251 = QTextCodec::codecForName("windows-1251");
        fake_->setOutput({"-s", "4", "-c", "1", "-p", "-i"},
                         Fake::crlf(cp1251->fromUnicode(QString::fromUtf8(output))),
                         Fake::crlf(errorText));
        QStringList appended{"kept"};
        // Start 4 and end 5 give -s 4 -c 1. Lines are appended after the caller's existing entries
        // instead of replacing them.
        QCOMPARE(loadLogPage(IntegrityLog, 4, 5, appended), error);
        QCOMPARE(appended, QStringList{"kept"} + lines);
    }
};

TAVREL_GUI_TEST_MAIN(DeviceLoadersTest)
#include "device_loaders_test.moc"
