// The check of the open list against the registry and the hive files: entries that no longer
// exist are queued for removal and shown.
#include "icredit.h"

#include "ansi_text.h"
#include "bulk_progress.h"
#include "missing_entries.h"
#include "record_check.h"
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
    const QChar separator(0);
    const int first = path.indexOf(separator);
    const int second = first < 0 ? -1 : path.indexOf(separator, first + 1);
    if (first < 0 || (second >= 0 && path.indexOf(separator, second + 1) >= 0))
        return Entry();
    const auto part = [&path](int from, int to) {
        return path.midRef(from, to - from).trimmed().toString();
    };
    if (second < 0)
        return {part(0, first), part(first + 1, path.size()), QString()};
    return {part(0, first), part(first + 1, second), part(second + 1, path.size())};
}

} // namespace

QString icredit::currentUserHive() {
    return RegistryListCsv::currentUserHive(RegistryList::systemDirectory(),
                                            RegistryList::homePath());
}

bool icredit::recordExists(QString& place, const QString& key, const QString& value,
                           RecordCheck& check) {
    place.replace('/', '\\');
    if (sameHiveFile(place, check.userHive))
        place = currentUser;
    std::unique_ptr<HiveMount> mount;
    const bool system = isSystemPlace(place);
    if (!system) {
        enableHivePrivileges();
        mount = std::make_unique<HiveMount>(place);
        if (!mount->isMounted()) {
            qDebug() << mount->message();
            return false;
        }
    }
    // A key of the running system lies below its place, a key of a hive file below the mount
    // point.
    const RegistryLocation where = check.locations.split(system ? place : check.mountLocation, key);
    if (!where.root)
        return false;
    const OpenRegistryKey opened(where, check.access);
    if (!opened.isOpen())
        return false;
    return value.isEmpty() || hasValue(opened, value);
}

void icredit::checkData() {
    const QStringList paths = mRegistryList.mRecords.keys();
    RecordCheck check(currentUserHive());
    QStringList missing;
    {
        BulkProgress progress(this, paths.size());
        for (const QString& path : paths) {
            progress.step();
            Entry entry = entryOf(path);
            if (recordExists(entry.place, entry.key, entry.value, check))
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
