/*
 * Lays out the outputs of a small device on a FakeIcinfo and provides a watchdog for tests that
 * hold a run. The watchdog's thread releases the fake's held runs if the test has not ended within
 * arrivalLimitMs. Its destructor tells the thread the test is over and waits for it.
 */
#include "hung_tool.h"

#include "device_loaders.h"
#include "log_fixtures.h"

#include <chrono>

void setSmallDevice(FakeIcinfo& fake) {
    setTotals(fake, 3, 3);
    setLog(fake, MainLog, 3);
    setLog(fake, IntegrityLog, 3);
    fake.setOutput(deviceArguments,
                   "Device SN;Production time;Production date;Installation time;Installation "
                   "date;Device status (str);Device status (code);Device ID\r\n"
                   "1042;14:30;12/03/2019;09:15;02/09/2019;ARM ABI;4B;A0.A1\r\n");
    // The first users page ends in an error line after one user, so paging stops there.
    fake.setOutput({"-s", "1", "-c", "50", "-p", "-u"},
                   "Record number;AUM ID;Initialization Date;Last name;First name;Fathers "
                   "name;Login;User role;Password expiry (days);Password expiry (count);IK "
                   "expiry (days);Password\r\n"
                   "1;0C.44.19.02.11.00.00.3E;03/09/2019;L;F;P;olga;User;60;300;365;\r\n"
                   "Error: wrong record number specified.\r\n");
    fake.setOutput({"-p", "-w"},
                   "AUM ID;Last name;First name;Fathers name;Login;Successful logins;Failed "
                   "logins;Blocked flag;Administrator;Change password permission;Autologon "
                   "enabled\r\n"
                   "0C.3A;Kornilov;Anton;Ilyich;akornilov;27;2;NO;YES;YES;YES\r\n");
}

Watchdog::Watchdog(FakeIcinfo& fake)
    : thread_([this, &fake] {
          // The predicate makes the wait end early when done_ is set, even if the notify came
          // before the wait began. A false result means the time ran out, and only then is the
          // fake released.
          std::unique_lock<std::mutex> lock(mutex_);
          if (!over_.wait_for(lock, std::chrono::milliseconds(arrivalLimitMs),
                              [this] { return done_; }))
              fake.release();
      }) {}

Watchdog::~Watchdog() {
    {
        // done_ is set under the mutex so the waiting thread cannot miss it between checking the
        // predicate and sleeping.
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    over_.notify_all();
    // The join must come before the members the thread uses are destroyed.
    thread_.join();
}
