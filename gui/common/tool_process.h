// The console tools that the GUI programs run, through their batch files.
#ifndef TOOL_PROCESS_H
#define TOOL_PROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>

#include <sys/types.h>

// The batch file that runs a console tool ("icfiles" gives icfiles.bat): the one in the
// program's own folder, else the first on PATH, else the bare name (which then fails to start).
QString toolBatchFile(const QString& tool);

// A child that runs a console tool, held the way QProcess is held without an event loop: every
// step is a call that waits within a limit. Its arguments reach the tool as bytes of the PC's
// ANSI code page, as Windows hands a command line to a program's ANSI entry point; a character
// the code page lacks arrives as its default character; they leave in the form the tool's
// start-up turns into that (argument_for_child of host_start.h). Several threads may start
// tools at once; the only thing process-wide is SIGPIPE, ignored as QProcess ignores it, so that
// a write to a child that stopped reading fails instead of ending the program.
//
// The child is started with posix_spawn, not with a fork: a fork copies the program's page
// tables, and then every page the program writes takes a copy-on-write fault, which in a large
// editor cost more than the tool's own start.
class ToolProcess {
public:
    ToolProcess() = default;
    // A child still running is killed and reaped.
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Starts the tool's batch file with pipes to its standard input and output. Its standard
    // error goes to the file when one is named (truncated at the start), else to a pipe. A batch
    // file that is missing or cannot run does not start. A child of an earlier start is killed.
    void startTool(const QString& tool, const QStringList& arguments,
                   const QString& standardErrorFile = QString());
    // Whether the last start made a child: the start is over when startTool returns.
    bool waitForStarted(int msecs = 30000) const;

    // The waits write what is still to go to the child and read what it sends, on every pipe,
    // so that neither side stops on a full pipe. A negative limit waits for as long as it takes.
    // True when new standard output came within the limit; false at the limit, when the child
    // ended (its output then read) or when its standard output is closed.
    bool waitForReadyRead(int msecs = 30000);
    // True when the child ended, within the limit or before; its output is then read.
    bool waitForFinished(int msecs = 30000);

    // Running from the start until a wait saw the end.
    QProcess::ProcessState state() const;
    // NormalExit with the exit code, or CrashExit with the number of the signal that ended it.
    QProcess::ExitStatus exitStatus() const { return exitStatus_; }
    int exitCode() const { return exitCode_; }

    // Queues bytes for the child's standard input and writes what the pipe takes without
    // waiting; the waits write the rest. Once the child stopped reading, they are dropped (the
    // program does not end by SIGPIPE).
    void write(const QByteArray& bytes);
    // Closes the child's standard input once everything queued is written.
    void closeWriteChannel();
    // What the waits read, taken.
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();

    // Ends the child with SIGKILL; the next wait sees the end.
    void kill();
    // From now on every wait also ends, within a few hundredths of a second, once the flag is
    // true (null: never); it then returns false.
    void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

private:
    // Kills and reaps a child still running and forgets everything of the last start.
    void reset();
    bool wait(bool forOutput, int msecs);
    void writeInput();
    void reap();

    pid_t pid_ = -1; // from the start until the child is reaped
    bool started_ = false;
    QProcess::ExitStatus exitStatus_ = QProcess::NormalExit;
    int exitCode_ = 0;
    // This program's ends of the pipes (non-blocking), and the child's process descriptor,
    // readable once it ended; -1 when closed.
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    int ended_ = -1;
    QByteArray inputQueue_;
    bool closeInputWhenWritten_ = false;
    QByteArray outputRead_;
    QByteArray errorRead_;
    const std::atomic<bool>* cancel_ = nullptr;
};

#endif
