#include "console_tool.h"

#include "console_text.h"
#include "split_csv_line.h"
#include "tool_run.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QScopeGuard>
#include <QTextCodec>

namespace viewer {
namespace {

const int waitLimitMs = 30000;
// How often a wait for the turn looks at its flag.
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
    const QDeadlineTimer deadline(waitLimitMs);
    while (!toolTurn().tryLock(cancelCheckMs))
        if ((cancel && cancel->load()) || deadline.hasExpired())
            return false;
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
    const ToolRun run =
        runToolOnce(QStringLiteral("icinfo"), arguments, waitLimitMs, waitLimitMs, cancel);
    if (!run.started)
        return {QObject::tr("Error while starting icinfo"), QString()};
    if (!run.ended)
        return {QStringLiteral("Error in wait for finished"), QString()};
    return {run.errorText, run.output};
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
