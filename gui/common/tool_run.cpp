/*
 * Runs a tool once to its end: starts it, closes its input at once, waits for its first output and
 * then for its end, kills a child that outlives the limit, and decodes both streams only once the
 * child was reaped.
 */
#include "tool_run.h"

#include "console_text.h"
#include "tool_process.h"

ToolRun runToolOnce(const QString& tool, const QStringList& arguments, int waitLimit,
                    int endWaitLimit, const std::atomic<bool>* cancel) {
    ToolRun run;
    ToolProcess child;
    child.setCancel(cancel);
    child.startTool(tool, arguments);
    if (!child.waitForStarted(waitLimit)) {
        child.kill();
        child.waitForFinished(waitLimit);
        return run;
    }
    run.started = true;
    // Nothing is queued, so the input closes now and a tool that reads it sees its end instead of
    // waiting.
    child.closeWriteChannel();
    child.waitForReadyRead(waitLimit);
    child.waitForFinished(endWaitLimit);
    run.ended = child.state() == QProcess::NotRunning;
    if (!run.ended) {
        // The wait of a cancelled run ends at once: its child is reaped when it goes, its
        // output unread.
        child.kill();
        child.waitForFinished(waitLimit);
        if (child.state() != QProcess::NotRunning)
            return run;
    }
    run.exitedWithZero =
        run.ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    QTextCodec* codec = consoleCodec();
    run.output = consoleText(child.readAllStandardOutput(), codec);
    run.errorText = consoleText(child.readAllStandardError(), codec);
    return run;
}
