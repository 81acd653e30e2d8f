/*
 * Waits that poll the viewer's state with QTest::qWaitFor for up to arrivalLimitMs, and builders
 * of what the fake icinfo prints for the two logs. pageArguments gives the argument list of one
 * page, and setLog pairs each list with the text that logPage builds from mainLogLine or
 * integrityLogLine. A reader that asks for a page therefore gets its lines, and setTotals answers
 * the -p -n count query. Each output set here goes through FakeIcinfo::crlf before the fake stores
 * it.
 */
#include "log_fixtures.h"

#include "CentralWidget.h"
#include "MainWindow.h"
#include "device_loaders.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

bool waitForLoad(CentralWidget& central) {
    return QTest::qWaitFor([&] { return !central.loading(); }, arrivalLimitMs);
}

bool showActive(MainWindow& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    // The window is made active before the wait for its load, and && skips that wait when
    // activation times out.
    return QTest::qWaitForWindowActive(&window) && waitForLoad(*window.centralArea());
}

bool showPageOf(CentralWidget& central, QTreeWidgetItem* item) {
    central.tree()->setCurrentItem(item);
    // Setting the current item starts the page's query; the result is true once reading() turns
    // false within the limit.
    return QTest::qWaitFor([&] { return !central.reading(); }, arrivalLimitMs);
}

bool waitForRecord(TpmLogReader* reader, int row) {
    // A record that is already stored returns at once, because the dataChanged signal for it may
    // have come before the connection below.
    if (reader->record(row))
        return true;
    bool arrived = false;
    // context owns the connection, so the connection ends when the function returns and the
    // lambda's references never outlive arrived.
    QObject context;
    QObject::connect(reader, &TpmLogReader::dataChanged, &context,
                     [&](int index) { arrived = arrived || index == row; });
    return QTest::qWaitFor([&] { return arrived; }, arrivalLimitMs);
}

QStringList pageArguments(int logType, int first, int count) {
    // For example, pageArguments(MainLog, 100, 50) gives -s 100 -c 50 -p -m; any logType other
    // than MainLog gets -i.
    return {"-s", QString::number(first),          "-c", QString::number(count),
            "-p", logType == MainLog ? "-m" : "-i"};
}

void setTotals(FakeIcinfo& fake, int mainCount, int integrityCount) {
    fake.setOutput({"-p", "-n"},
                   FakeIcinfo::crlf("Main log records count;Integrity log records count\n" +
                                    QByteArray::number(mainCount) + ";" +
                                    QByteArray::number(integrityCount) + "\n"));
}

QByteArray mainLogLine(int i) {
    const QByteArray n = QByteArray::number(i);
    // For i = 3 the line ends in login3;"[00007]: Event; number 3", where the quotes keep the
    // message's own semicolon from splitting the field.
    return n + ";7;02/09/2019;09:15;0C.3A.51.7E.10.00.00.9B;Last" + n + ";First;Father;login" + n +
           ";\"[00007]: Event; number " + n + "\"";
}

QByteArray integrityLogLine(int i) {
    return QByteArray::number(i) + ";[00001]: Check of the boot sector of disk " +
           QByteArray::number(i);
}

QByteArray logPage(int logType, int first, int count) {
    QByteArray page = logType == MainLog
                          ? "Record number;Session ID;Record Date;Record Time;AUM ID;Last name;"
                            "First name;Fathers name;Login;Message text\n"
                          : "Record number;Message text\n";
    // A count of 0 leaves only the header line.
    for (int i = first; i < first + count; ++i)
        page += (logType == MainLog ? mainLogLine(i) : integrityLogLine(i)) + "\n";
    return FakeIcinfo::crlf(page);
}

void setLog(FakeIcinfo& fake, int logType, int count) {
    for (int first = 0; first < count; first += 100) {
        // Pages start every 100 records and the last one is cut short: 250 records give 0+100,
        // 100+100 and 200+50.
        const int size = std::min(100, count - first);
        fake.setOutput(pageArguments(logType, first, size), logPage(logType, first, size));
    }
}
