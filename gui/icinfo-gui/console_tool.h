// The viewer's access to icinfo: one run of the tool per request, through icinfo.bat, read after
// the tool has ended.
#ifndef ICINFO_GUI_CONSOLE_TOOL_H
#define ICINFO_GUI_CONSOLE_TOOL_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

namespace viewer {

// What one run printed, decoded. When the tool could not be started or awaited, error holds the
// viewer's own message and output is empty.
struct ToolResult {
    QString error;  // standard error
    QString output; // standard output
};

// Runs icinfo.bat with the arguments, one argument each, and waits for it to end, at most the
// wait limit; nothing is written to its standard input. A tool that outlives the limit is killed
// and the run counts as a failed wait. Runs in several threads go on at once. When cancel is
// given and becomes true while the tool runs, the tool is killed at once and the run counts as a
// failed wait.
//
// Called in the GUI thread, the run waits in a thread of its own while the GUI thread handles
// its events (the caller must expect re-entry), so the window answers while a tool hangs; the run
// ends early, as a failed wait, when the window stops its runs or the application quits (and then
// every later run of the GUI thread fails at once without starting the tool).
ToolResult runConsoleTool(const QStringList& arguments, const std::atomic<bool>* cancel = nullptr);

// How long a run may take before it counts as hung: for its start and first output, and again
// for its end. 30 s unless set.
void setToolWaitLimit(std::chrono::milliseconds limit);

// The window is going: the runs the GUI thread waits for now are ended at once.
void stopWindowRuns();

// The bytes in the console code page of the PC's Windows version (CP866 before Vista, CP1251 from
// Vista on), asked again on every call.
QString decodeConsoleOutput(const QByteArray& bytes);

// The fields of one output line: split at the semicolons outside double quotes, each field
// trimmed of white space, then unquoted (enclosing quotes dropped, doubled quotes made one).
QStringList splitCsvLine(const QString& line);

// Whether a line of output is one of icinfo's error messages (in English or in Russian).
bool isErrorLine(const QString& line);

} // namespace viewer

#endif
