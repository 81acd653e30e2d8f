// The viewer's queries: each runs icinfo once (the user database up to twenty times) with a fixed
// argument list and reads its output into a record. They keep nothing between calls and show
// nothing themselves.
#ifndef ICINFO_GUI_DEVICE_LOADERS_H
#define ICINFO_GUI_DEVICE_LOADERS_H

#include "device_records.h"

#include <QStringList>

#include <atomic>
#include <memory>

class QProgressBar;

enum LogType { MainLog = 0, IntegrityLog = 1 };

// A set cancel ends the query's run early, as a failed wait.
std::unique_ptr<KeyInfo> loadKeyInfo(const std::atomic<bool>* cancel = nullptr);
std::unique_ptr<DeviceInfo> loadDeviceInfo(const std::atomic<bool>* cancel = nullptr);
std::unique_ptr<WhoInfo> loadWhoInfo(const std::atomic<bool>* cancel = nullptr);

// The record counts of both logs; -1 for a count that cannot be read.
struct LogTotals {
    int main = -1;
    int integrity = -1;
};
// Both counts from one run: a count seeks both logs' read positions, so the logs' listings are
// best begun after it.
LogTotals loadLogTotals();

// Pages through the user database, 50 records a run, driving the bar up to 1000; processes
// pending events after every page, so the caller must expect re-entry there. Paging ends there
// early once stop is given and has become true.
std::unique_ptr<UsersInfo> loadUsers(QProgressBar* bar, const std::atomic<bool>* stop = nullptr);

// Runs the tool for records start .. end - 1 of the log and appends every line it printed after
// the header to lines, the empty piece after the last line break included. Returns the error
// text, empty when the page was read. Output that is only an error message is that error.
QString loadLogPage(int logType, int start, int end, QStringList& lines,
                    const std::atomic<bool>* cancel = nullptr);

#endif
