#include "console_tool.h"

#include "console_text.h"
#include "split_csv_line.h"
#include "tool_process.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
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

bool waitForEnd(QProcess& process, const std::atomic<bool>* cancel) {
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
    const QMutexLocker turn(&toolTurn());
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
