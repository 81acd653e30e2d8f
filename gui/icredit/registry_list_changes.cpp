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

// The commands that add a record path, each with its line end.
QStringList additionCommands(const RecordParts& parts) {
    const QChar end('\n');
    return isSystemEntry(parts)
               ? QStringList{QLatin1Char('k') + parts.place + QLatin1Char('\\') + parts.key + end,
                             QLatin1Char('+') + parts.value + end}
               : QStringList{QLatin1Char('=') + parts.place + end,
                             QLatin1Char('k') + parts.key + end,
                             QLatin1Char('*') + parts.value + end};
}

// The commands of a record path, sent after those of the paths before it.
struct PathCommands {
    QString path;
    QStringList commands;
};

// How many commands go out ahead of the reply waited for: enough that the tool reads and answers
// them in batches, few enough that a tool that stopped answering is not sent the whole list.
constexpr int commandWindow = 256;

// Sends every path's commands ahead of their replies and hands each reply to judge with its
// path, in the commands' order; the progress steps once a path's last reply is judged.
template <typename Judge>
void sendInOrder(ToolSession& session, const QVector<PathCommands>& paths, BulkProgress& progress,
                 Judge judge) {
    QStringList commands;
    for (const PathCommands& path : paths)
        commands += path.commands;
    session.queue(commands, commandWindow);
    for (const PathCommands& path : paths) {
        for (int i = 0; i < path.commands.size(); ++i)
            judge(path.path, session.nextReply());
        progress.step();
    }
}

} // namespace

bool RegistryList::succeeded(const ToolSession::Reply& reply) const {
    return reply.outcome == ToolSession::Outcome::Answered && mSession.isSuccess(reply.text);
}

void RegistryList::removeRecord(long number, const QString& path) {
    if (!mSession.exists()) {
        mErrors << QObject::tr("File not selected");
        return;
    }
    judgeRemoval(path, mSession.exchange(QStringLiteral("-%1\n").arg(number)));
}

void RegistryList::judgeRemoval(const QString& path, const ToolSession::Reply& reply) {
    if (succeeded(reply))
        mRecords.remove(path);
    else
        mErrors << reply.text;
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
    // Taken before the first removal, which takes all of the path's entries out of mRecords.
    // icregs renumbers nothing before the next dump, so every number stays valid meanwhile.
    QVector<PathCommands> removals;
    for (const QString& path : paths) {
        QStringList commands;
        for (long number : mRecords.values(path))
            commands << QStringLiteral("-%1\n").arg(number);
        removals.append({path, commands});
    }
    BulkProgress progress(parent, paths.size());
    sendInOrder(mSession, removals, progress,
                [this](const QString& path, const ToolSession::Reply& reply) {
                    judgeRemoval(path, reply);
                });
    progress.close();
}

void RegistryList::addKeys(const QStringList& paths, QWidget* parent) {
    if (!changesAllowed(true))
        return;
    QVector<PathCommands> additions;
    for (const QString& path : paths) {
        RecordParts parts;
        if (splitRecordPath(path, parts))
            additions.append({path, additionCommands(parts)});
    }
    BulkProgress progress(parent, paths.size());
    bool refused = false;
    sendInOrder(mSession, additions, progress,
                [&](const QString&, const ToolSession::Reply& reply) {
                    if (succeeded(reply))
                        return;
                    progress.close();
                    // The reason and the reply both stay, so a save with a refused entry never
                    // reads as a success, not even when the tool gave no reason or no reply.
                    // The tool may have written the reasons of later commands already: they
                    // are taken with this reply, and not again with their own. While later
                    // commands are out, only whole lines: the last may still be being written.
                    appendReason(mSession.unanswered() > 0 ? mSession.unreadErrorLines()
                                                           : mSession.unreadErrorText());
                    mErrors << (reply.text.trimmed().isEmpty() ? QObject::tr("Unable to read")
                                                               : reply.text);
                    refused = true;
                });
    // A reason without a line end was left for a later read: it is taken once the tool has
    // answered every command.
    if (refused)
        appendReason(mSession.unreadErrorText());
    progress.close();
}

void RegistryList::appendReason(const QString& reason) {
    if (!reason.isEmpty())
        mErrors << reason;
}
