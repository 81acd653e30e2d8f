// Reading the registry as the key tree, the values pane and the check of a list need it: a
// location split into a predefined key and a path, the access mask by OS version, and one key's
// subkey names and values. No handle stays open when a function returns.
#ifndef ICREDIT_REGISTRY_READING_H
#define ICREDIT_REGISTRY_READING_H

#include "registry_value.h"

#include <windows.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The OS version as (major << 8) | minor.
int windowsVersion();
// KEY_READ, with the 64-bit view from Windows version 5.2 on.
REGSAM registryAccess(int version);

// A location ("HKEY_LOCAL_MACHINE\System\ControlSet001") as a predefined key and the path below
// it in the ANSI code page; root is null for a root name other than HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_USER and HKEY_USERS (in any letter case).
struct RegistryLocation {
    HKEY root = nullptr;
    QByteArray key;
};
RegistryLocation splitLocation(const QString& location);

// The locations of many keys below one base (a system place, or where a hive file is mounted),
// split as splitLocation splits the base, "\" and the key with '/' read as '\' and one
// trailing '\' dropped. The root and the path of the base are worked out again only when the
// base differs from the last one: a check runs through the keys of one place after another.
class LocationSplitter {
public:
    RegistryLocation split(const QString& base, const QString& key);

private:
    bool known_ = false;
    QString base_;
    HKEY root_ = nullptr;
    // The path below the root that every key of the base starts with.
    QString prefix_;
};

// An open key, closed when destroyed.
class OpenRegistryKey {
public:
    OpenRegistryKey(const RegistryLocation& location, REGSAM access);
    ~OpenRegistryKey();
    OpenRegistryKey(const OpenRegistryKey&) = delete;
    OpenRegistryKey& operator=(const OpenRegistryKey&) = delete;

    bool isOpen() const { return mKey != nullptr; }
    HKEY handle() const { return mKey; }

    struct Counts {
        DWORD subkeys = 0;
        DWORD values = 0;
    };
    Counts counts() const;
    // The subkey names in the registry's order; names that do not fit 255 bytes and indexes
    // whose enumeration fails are left out.
    QList<QByteArray> subkeyNames() const;
    // The values in the registry's order; a value whose enumeration fails even with a buffer of
    // the size it asked for is left out.
    std::vector<RegistryValue> values() const;
    // The value names only; stops at the first index that fails (false).
    bool valueNames(QList<QByteArray>& names) const;

private:
    HKEY mKey = nullptr;
};

// Whether a key name is the control-set link that the tree hides at every level.
bool isCurrentControlSet(const QByteArray& name);

#endif
