#include "console_tool.h"

#include "console_text.h"
#include "split_csv_line.h"
#include "tool_process.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QScopeGuard>
#include <QTextCodec>

#include <climits>

namespace viewer {
namespace {

const int startLimitMs = 30000;
const int endLimitMs = INT_MAX;
// How often a cancellable wait looks at its flag.
const int cancelCheckMs = 50;

// The card has one place from which a log is read: two icinfo runs at once (the log loaders'
// pages beside the window's queries) move it under each other and end their listings early. The
// viewer's runs take turns.
QMutex& toolTurn() {
    static QMutex turn;
    return turn;
}

// Waits for the turn, but no longer than a start may take (a run that keeps the turn longer has
// hung, and its neighbours need not hang with it) and not once cancel is set. True when taken.
bool takeTurn(const std::atomic<bool>* cancel) {
    const QDeadlineTimer deadline(startLimitMs);
    while (!toolTurn().tryLock(cancelCheckMs))
        if ((cancel && cancel->load()) || deadline.hasExpired())
            return false;
    return true;
}

bool waitForEnd(ToolProcess& process, const std::atomic<bool>* cancel) {
    if (!cancel)
        return process.waitForFinished(endLimitMs);
    const QDeadlineTimer deadline(endLimitMs);
    while (!process.waitForFinished(cancelCheckMs)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        if (cancel->load()) {
            process.kill();
            process.waitForFinished(startLimitMs);
            return false;
        }
    }
    return true;
}

} // namespace

ToolResult runConsoleTool(const QStringList& arguments, const std::atomic<bool>* cancel) {
    const bool turn = takeTurn(cancel);
    const auto endTurn = qScopeGuard([turn] {
        if (turn)
            toolTurn().unlock();
    });
    if (cancel && cancel->load())
        return {QStringLiteral("Error in wait for finished"), QString()};
    ToolProcess process;
    process.startTool(QStringLiteral("icinfo"), arguments);
    if (!process.waitForStarted(startLimitMs))
        return {QObject::tr("Error while starting icinfo"), QString()};
    if (!waitForEnd(process, cancel))
        return {QStringLiteral("Error in wait for finished"), QString()};
    QTextCodec* codec = consoleCodec();
    return {consoleText(process.readAllStandardError(), codec),
            consoleText(process.readAllStandardOutput(), codec)};
}

QString decodeConsoleOutput(const QByteArray& bytes) {
    return consoleCodec()->toUnicode(bytes);
}

QStringList splitCsvLine(const QString& line) {
    QStringList fields = splitAtCsvSeparators(line);
    for (QString& field : fields)
        field = unquoteCsvField(field.trimmed());
    return fields;
}

bool isErrorLine(const QString& line) {
    return line.startsWith(QLatin1String("error:"), Qt::CaseInsensitive) ||
           line.startsWith(QStringLiteral("ошибка:"), Qt::CaseInsensitive);
}

} // namespace viewer
