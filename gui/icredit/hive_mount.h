// Hive files mounted for a moment under HKEY_USERS\icredit: mounted by one reader at its start
// and unmounted before it returns, so that at most one is mounted at a time.
#ifndef ICREDIT_HIVE_MOUNT_H
#define ICREDIT_HIVE_MOUNT_H

#include <QString>

// The key below HKEY_USERS that a hive file is mounted at, and its location.
extern const char hiveMountName[];
QString hiveMountLocation();

// Enables the restore and backup privileges, which mounting needs, for the rest of the process.
void enableHivePrivileges();

// A hive file mounted while the object lives.
class HiveMount {
public:
    // Mounts file, named in the ANSI code page and, when that fails, in CP866.
    explicit HiveMount(const QString& file);
    ~HiveMount();
    HiveMount(const HiveMount&) = delete;
    HiveMount& operator=(const HiveMount&) = delete;

    bool isMounted() const { return mCode == 0; }
    // "RegLoadKey error code is N" after a failed mount.
    QString message() const;

private:
    long mCode;
};

// Whether two names of hive files name the same file: letters in any case, '/' or '\' as
// separators, a trailing separator or not.
bool sameHiveFile(const QString& first, const QString& second);

#endif
