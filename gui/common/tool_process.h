// The console tools that the GUI programs run, through their batch files.
#ifndef TOOL_PROCESS_H
#define TOOL_PROCESS_H

#include <QString>

// The batch file that runs a console tool ("icfiles" gives icfiles.bat): the one in the
// program's own folder, else the first on PATH, else the bare name (which then fails to start).
QString toolBatchFile(const QString& tool);

#endif
