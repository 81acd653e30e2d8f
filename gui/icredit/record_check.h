// What the entries of one check of a list against the registry share, worked out once as the
// check starts rather than for each of its thousands of entries.
#ifndef ICREDIT_RECORD_CHECK_H
#define ICREDIT_RECORD_CHECK_H

#include "hive_mount.h"
#include "registry_reading.h"

#include <QString>

struct RecordCheck {
    // userHive: the current user's hive file as the registry's places name it.
    explicit RecordCheck(const QString& userHive)
        : userHive(userHive), access(registryAccess(windowsVersion())),
          mountLocation(hiveMountLocation()) {}

    const QString userHive;
    // The access that keys are opened with, by the OS version.
    const REGSAM access;
    const QString mountLocation;
    // Where the keys of the place checked last lie.
    LocationSplitter locations;
};

#endif
