// Writing the administrator's changes into the open list: each record path becomes the icregs
// commands that remove its records or add it.
#include "registry_list.h"

#include "bulk_progress.h"

#include <QQueue>
#include <QStringBuilder>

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

// The commands that add a record path, each with its line end; each made in one allocation, as a
// save makes thousands.
QStringList additionCommands(const RecordParts& parts) {
    const QChar end('\n');
    if (isSystemEntry(parts))
        return {QLatin1Char('k') % parts.place % QLatin1Char('\\') % parts.key % end,
                QLatin1Char('+') % parts.value % end};
    return {QLatin1Char('=') % parts.place % end, QLatin1Char('k') % parts.key % end,
            QLatin1Char('*') % parts.value % end};
}

// A record path and its commands, sent after those of the paths before it.
struct PathCommands {
    QString path;
    QStringList commands;
};

// How many commands go out ahead of the reply waited for: enough that the tool reads and answers
// them in batches, few enough that a tool that stopped answering is not sent the whole list.
constexpr int commandWindow = 1024;

// Sends the commands of each path ahead of their replies and hands each reply to judge with its
// path, in the commands' order; the progress steps once a path's last reply is judged. The
// commands are made as the window moves on, by commandsOf(path, commands), false for a path
// that is skipped without a step; so a save of thousands of paths never holds them all.
template <typename CommandsOf, typename Judge>
void sendInOrder(ListSession& session, const QStringList& paths, BulkProgress& progress,
                 CommandsOf commandsOf, Judge judge) {
    QQueue<PathCommands> sent;
    for (int next = 0;;) {
        // Refilled by halves, so that each write carries many commands.
        if (session.tool().unanswered() <= commandWindow / 2)
            for (; next < paths.size() && session.tool().unanswered() < commandWindow; ++next) {
                PathCommands path{paths[next], QStringList()};
                if (!commandsOf(path.path, path.commands))
                    continue;
                for (const QString& command : path.commands)
                    session.post(command);
                sent.enqueue(path);
            }
        if (sent.isEmpty())
            return;
        const PathCommands path = sent.dequeue();
        for (int i = 0; i < path.commands.size(); ++i)
            judge(path.path, session.nextReply());
        progress.step();
    }
}

} // namespace

bool RegistryList::succeeded(const ToolSession::Reply& reply) const {
    return reply.outcome == ToolSession::Outcome::Answered && mSession.tool().isSuccess(reply.text);
}

void RegistryList::removeRecord(long number, const QString& path) {
    if (!mSession.isOpen()) {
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
    if (needsSession && !mSession.isOpen()) {
        mErrors << QObject::tr("File not selected");
        return false;
    }
    if (!mSession.tool().running()) {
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
    sendInOrder(
        mSession, paths, progress,
        // Taken before the path's first removal, which takes all its entries out of mRecords.
        // icregs renumbers nothing before the next dump, so every number stays valid meanwhile.
        [this](const QString& path, QStringList& commands) {
            for (long number : mRecords.values(path))
                commands << QStringLiteral("-%1\n").arg(number);
            return true;
        },
        [this](const QString& path, const ToolSession::Reply& reply) {
            judgeRemoval(path, reply);
        });
    progress.close();
}

void RegistryList::addKeys(const QStringList& paths, QWidget* parent) {
    if (!changesAllowed(true))
        return;
    BulkProgress progress(parent, paths.size());
    bool refused = false;
    sendInOrder(
        mSession, paths, progress,
        [this](const QString& path, QStringList& commands) {
            RecordParts parts;
            if (!splitRecordPath(path, parts))
                return false;
            // icregs takes one command a line: a name's line break would end the command there
            // and make the rest a command of its own (a "q" or a "-" among them).
            if (path.contains(QLatin1Char('\n'))) {
                mErrors << QObject::tr("A name with a line break cannot be listed");
                return false;
            }
            commands = additionCommands(parts);
            return true;
        },
        [&](const QString&, const ToolSession::Reply& reply) {
            if (succeeded(reply))
                return;
            progress.close();
            // The reason and the reply both stay, so a save with a refused entry never
            // reads as a success, not even when the tool gave no reason or no reply.
            // The tool may have written the reasons of later commands already: they
            // are taken with this reply, and not again with their own. While later
            // commands are out, only whole lines: the last may still be being written.
            ToolSession& tool = mSession.tool();
            appendReason(tool.unanswered() > 0 ? tool.unreadErrorLines() : tool.unreadErrorText());
            mErrors << (reply.text.trimmed().isEmpty() ? QObject::tr("Unable to read")
                                                       : reply.text);
            refused = true;
        });
    // A reason without a line end was left for a later read: it is taken once the tool has
    // answered every command.
    if (refused)
        appendReason(mSession.tool().unreadErrorText());
    progress.close();
}

void RegistryList::appendReason(const QString& reason) {
    if (!reason.isEmpty())
        mErrors << reason;
}
