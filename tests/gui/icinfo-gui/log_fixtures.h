// Logs as the fake icinfo prints them: the record counts and pages of main-log and integrity-log
// records.
#ifndef LOG_FIXTURES_H
#define LOG_FIXTURES_H

#include "TpmLogReader.h"
#include "fake_icinfo.h"
#include "view_settings.h"

#include <QObject>
#include <QSettings>
#include <QStringList>

#include <win32_testing.hpp>

#include <chrono>
#include <memory>

class CentralWidget;
class MainWindow;
class QTreeWidgetItem;

// Generous: the sanitizer build starts a shell and a tool per page.
const int arrivalLimitMs = 60000;

// A loader that never looks at its queue unless woken: a test that passes shows that no load
// waits for the poll.
const LoaderTiming wokenOnly{std::chrono::hours(24)};

// A test whose every function runs on a fresh PC with a fake icinfo first on PATH and empty
// settings.
class FakeIcinfoTest : public QObject {
    Q_OBJECT
protected slots:
    void init() {
        viewerSettings()->clear();
        pc_ = std::make_unique<win32::TemporaryPc>();
        fake_ = std::make_unique<FakeIcinfo>();
    }
    void cleanup() {
        fake_.reset();
        pc_.reset();
    }

protected:
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<FakeIcinfo> fake_;
};

// Waits until the window's load cycle is over.
bool waitForLoad(CentralWidget& central);
// Shows the window, makes it the active one (its shortcuts work then) and waits for its first
// load.
bool showActive(MainWindow& window);
// Selects the item and waits until its page is on show (its query, when it has one, ended).
bool showPageOf(CentralWidget& central, QTreeWidgetItem* item);

// Asks for a record (through ask) and waits until the reader has announced it in the GUI
// thread; true at once when it is stored.
bool waitForRecord(TpmLogReader* reader, int row);

// The -s/-c/-p/-m (or -i) arguments of a page.
QStringList pageArguments(int logType, int first, int count);
// The record counts of both logs.
void setTotals(FakeIcinfo& fake, int mainCount, int integrityCount);
// Record i's line as icinfo prints it, without the line end.
QByteArray mainLogLine(int i);
QByteArray integrityLogLine(int i);
// The output of the page first .. first + count - 1 with its header.
QByteArray logPage(int logType, int first, int count);
// Lays out every page of a log of count records, 100 a page.
void setLog(FakeIcinfo& fake, int logType, int count);

#endif
