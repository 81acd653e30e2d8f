// What the tests of a hung icinfo share: a device that the viewer loads quickly, and a watchdog
// that lets a held run go once the cap has passed, so that a window that waits on it fails its
// test instead of hanging it.
#ifndef HUNG_TOOL_H
#define HUNG_TOOL_H

#include "fake_icinfo.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

// The first query of every load: the main log's record count.
const QStringList countArguments = {"-p", "-n"};
const QStringList deviceArguments = {"-p", "-d"};

// A device in status 4B with one user, three records in each log, and a current user.
void setSmallDevice(FakeIcinfo& fake);

class Watchdog {
public:
    explicit Watchdog(FakeIcinfo& fake);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread thread_;
};

#endif
