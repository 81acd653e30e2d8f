#include "console_tool.h"

#include "split_csv_line.h"
#include "tool_process.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QTextCodec>

#include <windows.h>

#include <climits>

namespace viewer {
namespace {

const int startLimitMs = 30000;
const int endLimitMs = INT_MAX;
// How often a cancellable wait looks at its flag.
const int cancelCheckMs = 50;

QByteArray beforeNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// startTool changes the process-wide codec for the moment of the start; the GUI thread and the
// log pages' loader threads start tools at the same time.
QMutex& startLock() {
    static QMutex lock;
    return lock;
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
    QProcess process;
    {
        const QMutexLocker locker(&startLock());
        startTool(process, QStringLiteral("icinfo"), arguments);
    }
    if (!process.waitForStarted(startLimitMs))
        return {QObject::tr("Error while starting icinfo"), QString()};
    if (!waitForEnd(process, cancel))
        return {QStringLiteral("Error in wait for finished"), QString()};
    return {decodeConsoleOutput(beforeNul(process.readAllStandardError())),
            decodeConsoleOutput(beforeNul(process.readAllStandardOutput()))};
}

QString decodeConsoleOutput(const QByteArray& bytes) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    const bool beforeVista = GetVersionExA(&version) && version.dwMajorVersion < 6;
    return QTextCodec::codecForName(beforeVista ? "IBM866" : "windows-1251")->toUnicode(bytes);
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
