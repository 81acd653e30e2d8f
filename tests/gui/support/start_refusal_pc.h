// A fresh PC on which a GUI program's start-up may be refused: a failing call, a user who is not
// an administrator, or two drives that share their file system and serial number.
#pragma once

#include "win32_testing.hpp"

#include <QString>

inline void prepareStartPc(win32::TemporaryPc& pc, const QString& failingCall, bool administrator,
                           bool duplicatedSerials) {
    if (!failingCall.isEmpty())
        pc.config().failing_calls = {{failingCall.toStdString(), 5}};
    pc.config().administrator = administrator;
    if (duplicatedSerials) {
        pc.config().drives[1].file_system = pc.config().drives[0].file_system;
        pc.config().drives[1].serial = pc.config().drives[0].serial;
    }
    pc.apply();
}
