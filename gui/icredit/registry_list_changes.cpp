// Writing the administrator's changes into the open list: each record path becomes the icregs
// commands that remove its records or add it.
#include "registry_list.h"

#include "bulk_progress.h"

namespace {

const QChar nul(0);

// The parts of a record path: place, key path and value name (empty for a key).
struct RecordParts {
    QString place;
    QString key;
    QString value;
};

bool splitRecordPath(const QString& path, RecordParts& parts) {
    const QStringList pieces = path.split(nul);
    if (pieces.size() != 2 && pieces.size() != 3)
        return false;
    parts = {pieces[0], pieces[1], pieces.value(2)};
    return true;
}

// The running system's own hives are named by their root key; any other place is a hive file.
bool isSystemEntry(const RecordParts& parts) {
    return parts.place.toLower().startsWith(QLatin1String("hkey"));
}

} // namespace

RegistryList::Exchange RegistryList::exchange(const QString& command, QString* reply) {
    const ToolSession::Reply answer = mSession.exchange(command + QLatin1Char('\n'));
    if (reply)
        *reply = answer.text;
    return answer.outcome == ToolSession::Outcome::Answered && mSession.isSuccess(answer.text)
               ? Exchange::Success
               : Exchange::Failure;
}

void RegistryList::removeRecord(long number, const QString& path) {
    if (!mSession.exists()) {
        mErrors << QObject::tr("File not selected");
        return;
    }
    QString reply;
    if (exchange(QStringLiteral("-%1").arg(number), &reply) == Exchange::Success)
        mRecords.remove(path);
    else
        mErrors << reply;
}

// The volumes are looked at again before each bulk change: a serial that names two volumes
// would file records under the wrong one.
bool RegistryList::changesAllowed(bool needsSession) {
    if (duplicatedSerials(volumes())) {
        mErrors << QObject::tr("Error: volumes with duplicated SN detected.");
        return false;
    }
    if (needsSession && !mSession.exists()) {
        mErrors << QObject::tr("File not selected");
        return false;
    }
    if (!mSession.running()) {
        mErrors << tr("Internal error. Restart application");
        return false;
    }
    return true;
}

void RegistryList::removeKeys(QStringList& paths, QWidget* parent) {
    if (!changesAllowed(false))
        return;
    paths.removeDuplicates();
    BulkProgress progress(parent, paths.size());
    for (const QString& path : paths) {
        // Taken before the first removal, which takes all of the path's entries out of mRecords.
        // icregs renumbers nothing before the next dump, so every number stays valid meanwhile.
        const QList<long> numbers = mRecords.values(path);
        for (long number : numbers)
            removeRecord(number, path);
        progress.step();
    }
    progress.close();
}

void RegistryList::addKeys(const QStringList& paths, QWidget* parent) {
    if (!changesAllowed(true))
        return;
    BulkProgress progress(parent, paths.size());
    for (const QString& path : paths) {
        RecordParts parts;
        if (!splitRecordPath(path, parts))
            continue;
        const QStringList commands =
            isSystemEntry(parts)
                ? QStringList{QLatin1Char('k') + parts.place + QLatin1Char('\\') + parts.key,
                              QLatin1Char('+') + parts.value}
                : QStringList{QLatin1Char('=') + parts.place, QLatin1Char('k') + parts.key,
                              QLatin1Char('*') + parts.value};
        for (const QString& command : commands) {
            QString reply;
            if (exchange(command, &reply) == Exchange::Success)
                continue;
            progress.close();
            // The reason and the reply both stay, so a save with a refused entry never reads
            // as a success, not even when the tool gave no reason or no reply at all.
            const QString reason = mSession.unreadErrorText();
            if (!reason.isEmpty())
                mErrors << reason;
            mErrors << (reply.trimmed().isEmpty() ? QObject::tr("Unable to read") : reply);
        }
        progress.step();
    }
    progress.close();
}
