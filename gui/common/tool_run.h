// One run of a console tool without a session: started with its arguments, given no input, and
// read after its end.
#ifndef TOOL_RUN_H
#define TOOL_RUN_H

#include <QString>
#include <QStringList>

#include <atomic>

struct ToolRun {
    // Whether the child started within the limit; nothing else is set when it did not.
    bool started = false;
    // Whether it ended within the limit (else it was killed, at the limit or when cancelled).
    bool ended = false;
    // Whether it ended by itself with exit code 0.
    bool exitedWithZero = false;
    // Its two streams, each cut at its first NUL byte and decoded in the console code page.
    QString output;
    QString errorText;
};

// Runs the tool's batch file once: waits at most waitLimit for the start and for the first
// output, then at most endWaitLimit for the end. When cancel is given and becomes true, the
// child is killed at once (within a few hundredths of a second) and its output dropped. Safe to
// call from several threads at once.
ToolRun runToolOnce(const QString& tool, const QStringList& arguments, int waitLimit = 30000,
                    int endWaitLimit = 30000, const std::atomic<bool>* cancel = nullptr);

#endif
