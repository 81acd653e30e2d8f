// The check of the open list against the registry and the hive files: entries that no longer
// exist are queued for removal and shown.
#include "icredit.h"

#include "ansi_text.h"
#include "bulk_progress.h"
#include "hive_mount.h"
#include "missing_entries.h"
#include "registry_list_csv.h"
#include "registry_reading.h"

#include <QDebug>

#include <memory>

namespace {

const QString currentUser = QStringLiteral("HKEY_CURRENT_USER");

// A place of the running system's registry rather than a hive file.
bool isSystemPlace(const QString& place) {
    return place.startsWith(QLatin1String("hkey"), Qt::CaseInsensitive);
}

// Where the key of an entry is read: below its root for the running system, below the mount
// point for a hive file.
QString keyLocation(const QString& place, const QString& key) {
    QString location =
        (isSystemPlace(place) ? place : hiveMountLocation()) + QLatin1Char('\\') + key;
    location.replace('/', '\\');
    if (location.endsWith('\\'))
        location.chop(1);
    return location;
}

bool hasValue(const OpenRegistryKey& key, const QString& value) {
    QList<QByteArray> names;
    if (!key.valueNames(names))
        return false;
    for (const QByteArray& name : names)
        if (fromAnsi(name).compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The parts of a record path, trimmed: place, key and value name; all empty for a text of
// another shape.
struct Entry {
    QString place;
    QString key;
    QString value;
};

Entry entryOf(const QString& path) {
    const QStringList parts = path.split(QChar(0));
    if (parts.size() != 2 && parts.size() != 3)
        return Entry();
    return {parts[0].trimmed(), parts[1].trimmed(), parts.value(2).trimmed()};
}

} // namespace

QString icredit::currentUserHive() {
    return RegistryListCsv::currentUserHive(RegistryList::systemDirectory(),
                                            RegistryList::homePath());
}

bool icredit::recordExists(QString& place, const QString& key, const QString& value,
                           const QString& userHive) {
    place.replace('/', '\\');
    if (sameHiveFile(place, userHive))
        place = currentUser;
    std::unique_ptr<HiveMount> mount;
    if (!isSystemPlace(place)) {
        enableHivePrivileges();
        mount = std::make_unique<HiveMount>(place);
        if (!mount->isMounted()) {
            qDebug() << mount->message();
            return false;
        }
    }
    const RegistryLocation where = splitLocation(keyLocation(place, key));
    if (!where.root)
        return false;
    const OpenRegistryKey opened(where, registryAccess(windowsVersion()));
    if (!opened.isOpen())
        return false;
    return value.isEmpty() || hasValue(opened, value);
}

void icredit::checkData() {
    const QStringList paths = mRegistryList.mRecords.keys();
    const QString userHive = currentUserHive();
    QStringList missing;
    {
        BulkProgress progress(this, paths.size());
        for (const QString& path : paths) {
            progress.step();
            Entry entry = entryOf(path);
            if (recordExists(entry.place, entry.key, entry.value, userHive))
                continue;
            // The record's own path: the next save finds the record by it and removes it, where
            // a path made of the trimmed or renamed parts would name no record.
            mRemovedPaths << path;
            missing << entry.place + QLatin1Char('\\') + entry.key + QLatin1Char('\\') +
                           entry.value;
        }
    }
    if (missing.isEmpty())
        return;
    setWindowTitle(plainTitle());
    markTitle();
    updateStatusBar();
    applyList();
    showMissingEntries(this, missing, true);
}
