// The console tools that the GUI programs run, through their batch files.
#ifndef TOOL_PROCESS_H
#define TOOL_PROCESS_H

#include <QIODevice>
#include <QString>
#include <QStringList>

class QProcess;

// The batch file that runs a console tool ("icfiles" gives icfiles.bat): the one in the
// program's own folder, else the first on PATH, else the bare name (which then fails to start).
QString toolBatchFile(const QString& tool);

// Starts the tool's batch file in process. The tool's main() takes its arguments in the PC's ANSI
// code page, as Windows hands a command line to a program's ANSI entry point; a character the code
// page lacks arrives as its default character. A standard error file, when named, takes the
// tool's standard error from its start (truncated). The caller waits for the start.
void startTool(QProcess& process, const QString& tool, const QStringList& arguments,
               const QString& standardErrorFile = QString());

#endif
