#include "console_tool.h"

#include "console_text.h"
#include "split_csv_line.h"
#include "tool_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QTextCodec>
#include <QThread>
#include <QTimer>

#include <thread>

namespace viewer {
namespace {

std::atomic<int> waitLimitMs{30000};
// How often a wait in the GUI thread looks at its caller's cancel flag.
const int cancelCheckMs = 50;

// A run cancelled before its start starts no tool.
ToolRun runIcinfo(const QStringList& arguments, const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) {
        ToolRun run;
        run.started = true;
        return run;
    }
    const int limit = waitLimitMs;
    return runToolOnce(QStringLiteral("icinfo"), arguments, limit, limit, cancel);
}

// A run the GUI thread waits for while it handles its events.
struct AnsweringWait {
    QEventLoop loop;
    std::atomic<bool> cancel{false};
    bool stoppedByWindow = false;
};

// The GUI thread's waits in progress, innermost last; touched by the GUI thread only.
QList<AnsweringWait*>& answeringWaits() {
    static QList<AnsweringWait*> waits;
    return waits;
}

// Set once the application quits during a wait: the program is ending, no tool is started any
// more.
bool applicationQuitting = false;

ToolRun runAnswering(const QStringList& arguments, const std::atomic<bool>* cancel) {
    ToolRun run;
    if (applicationQuitting) {
        run.started = true;
        return run;
    }
    AnsweringWait wait;
    bool done = false;
    std::thread runner([&] {
        run = runIcinfo(arguments, &wait.cancel);
        QMetaObject::invokeMethod(
            &wait.loop,
            [&] {
                done = true;
                wait.loop.quit();
            },
            Qt::QueuedConnection);
    });
    QTimer watch;
    if (cancel) {
        QObject::connect(&watch, &QTimer::timeout, [&] { wait.cancel = cancel->load(); });
        watch.start(cancelCheckMs);
    }
    answeringWaits().append(&wait);
    // A loop that ends before the run did was ended from outside: the window stopped its runs,
    // or the application quits (which ends every loop, and at once any loop started after it).
    wait.loop.exec();
    answeringWaits().removeOne(&wait);
    if (!done) {
        applicationQuitting = applicationQuitting || !wait.stoppedByWindow;
        wait.cancel = true;
    }
    runner.join();
    return run;
}

bool onGuiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

ToolResult runConsoleTool(const QStringList& arguments, const std::atomic<bool>* cancel) {
    const ToolRun run =
        onGuiThread() ? runAnswering(arguments, cancel) : runIcinfo(arguments, cancel);
    if (!run.started)
        return {QObject::tr("Error while starting icinfo"), QString()};
    if (!run.ended)
        return {QStringLiteral("Error in wait for finished"), QString()};
    return {run.errorText, run.output};
}

void setToolWaitLimit(std::chrono::milliseconds limit) {
    waitLimitMs = int(limit.count());
}

void stopWindowRuns() {
    for (AnsweringWait* wait : answeringWaits()) {
        wait->stoppedByWindow = true;
        wait->cancel = true;
        wait->loop.quit();
    }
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
