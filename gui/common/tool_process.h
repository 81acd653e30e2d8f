// The console tools that the GUI programs run, through their batch files.
#ifndef TOOL_PROCESS_H
#define TOOL_PROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

// The batch file that runs a console tool ("icfiles" gives icfiles.bat): the one in the
// program's own folder, else the first on PATH, else the bare name (which then fails to start).
QString toolBatchFile(const QString& tool);

// A child that runs a console tool. Its arguments reach the tool as bytes of the PC's ANSI code
// page, as Windows hands a command line to a program's ANSI entry point; a character the code
// page lacks arrives as its default character; they leave in the form the tool's start-up turns
// into that (argument_for_child of host_start.h). QProcess would pass them in the host locale's
// encoding, so the child starts the batch file itself with the bytes made beforehand: nothing
// process-wide changes, and several threads may start tools at once.
class ToolProcess : public QProcess {
public:
    using QProcess::QProcess;

    // Starts the tool's batch file. A standard error file, when named, takes the tool's standard
    // error from its start (truncated). The caller waits for the start.
    void startTool(const QString& tool, const QStringList& arguments,
                   const QString& standardErrorFile = QString());

protected:
    // Runs in the child between fork and exec: only the exec itself, over the bytes made before.
    void setupChildProcess() override;

private:
    std::vector<QByteArray> argumentBytes_;
    std::vector<char*> argv_;
};

#endif
