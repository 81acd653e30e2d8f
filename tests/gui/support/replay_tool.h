// A console tool's batch file for the GUI programs' protocol tests: a script first on PATH that
// records its arguments and commands and replays the bytes the test lays out for it.
#ifndef REPLAY_TOOL_H
#define REPLAY_TOOL_H

#include "script_on_path.h"

#include <QByteArray>
#include <QStringList>

class ReplayTool {
public:
    // The tool whose batch file it plays: "icregs" makes icregs.bat.
    explicit ReplayTool(const QString& tool);

    // Printed on standard output as soon as the script runs.
    void setEarlyOutput(const QByteArray& bytes) { write("early", bytes); }
    // Printed on standard error as soon as the script runs, before the early output.
    void setEarlyError(const QByteArray& bytes) { write("early.err", bytes); }
    // The answer to "#": standard error first, then the dump on standard output; exits with 2
    // after it when exitAfter.
    void setDump(const QByteArray& dump, const QByteArray& errorText = QByteArray(),
                 bool exitAfter = false);
    // The answer to the n-th other command (from 1); exits with 1 after it when exitAfter.
    void setReply(int n, const QByteArray& reply, const QByteArray& errorText = QByteArray(),
                  bool exitAfter = false);
    // Runs of one-shot options (-s, -g): their output, error text and exit code.
    void setOneShot(const QByteArray& output, const QByteArray& errorText, int exitCode);

    // Arguments of every run, one list a run, read as the tools read them on the default PC
    // (ANSI code page 1251).
    QList<QStringList> runs() const;
    // The command bytes the session children read, in order.
    QByteArray commands() const;

private:
    void write(const QString& name, const QByteArray& bytes) const { script_.write(name, bytes); }
    QByteArray read(const QString& name) const { return script_.read(name); }

    ScriptOnPath script_;
};

#endif
