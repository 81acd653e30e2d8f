#include "tool_process.h"

#include "ansi_text.h"

#include <host_start.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <csignal>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// Both ends close on exec, so that a child another thread starts meanwhile holds none of them
// (a pipe whose end it held would never tell this one's end).
struct Pipe {
    int ends[2] = {-1, -1};
    bool made = ::pipe2(ends, O_CLOEXEC) == 0;
    ~Pipe() {
        closeDescriptor(ends[0]);
        closeDescriptor(ends[1]);
    }
    // This program's end, taken from the pipe and made non-blocking: the waits never block on it.
    int take(int end) {
        const int descriptor = ends[end];
        ends[end] = -1;
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        return descriptor;
    }
};

// What the child does between its start and the exec: its standard streams set, every other
// descriptor closed, SIGPIPE back to its default and no signal blocked.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t pipe = none;
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &pipe);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// A write to a child that stopped reading fails with EPIPE instead of ending the program, as
// under QProcess, which ignores the signal the same way.
void ignoreBrokenPipes() {
    static const bool ignored = [] {
        struct sigaction action = {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGPIPE, &action, nullptr) == 0;
    }();
    Q_UNUSED(ignored);
}

// Reads what the pipe holds now, in one read: a child that writes without end must not keep a
// wait from its limit. True when bytes came; the end of the pipe closes the descriptor.
bool readAvailable(int& descriptor, QByteArray& into) {
    if (descriptor < 0)
        return false;
    int available = 0;
    ::ioctl(descriptor, FIONREAD, &available);
    const int size = into.size();
    into.resize(size + qMax(available, 65536));
    ssize_t count;
    do
        count = ::read(descriptor, into.data() + size, size_t(into.size() - size));
    while (count < 0 && errno == EINTR);
    into.resize(size + int(qMax<ssize_t>(count, 0)));
    if (count == 0 || (count < 0 && errno != EAGAIN))
        closeDescriptor(descriptor);
    return count > 0;
}

// How often a wait that can be cancelled looks at its flag.
const qint64 cancelCheckMs = 50;

int pollMilliseconds(const QDeadlineTimer& deadline, bool cancellable) {
    const qint64 remaining = deadline.remainingTime();
    const qint64 limit = remaining < 0 ? INT_MAX : remaining;
    return int(qMin<qint64>(limit, cancellable ? cancelCheckMs : INT_MAX));
}

} // namespace

QString toolBatchFile(const QString& tool) {
    const QString name = tool + QLatin1String(".bat");
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), name);
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

ToolProcess::~ToolProcess() {
    reset();
}

void ToolProcess::reset() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    for (int* descriptor : {&input_, &output_, &error_, &ended_})
        closeDescriptor(*descriptor);
    started_ = false;
    exitStatus_ = QProcess::NormalExit;
    exitCode_ = 0;
    inputQueue_.clear();
    closeInputWhenWritten_ = false;
    outputRead_.clear();
    errorRead_.clear();
}

void ToolProcess::startTool(const QString& tool, const QStringList& arguments,
                            const QString& standardErrorFile) {
    reset();
    ignoreBrokenPipes();
    std::vector<QByteArray> argumentBytes = {QFile::encodeName(toolBatchFile(tool))};
    for (const QString& argument : arguments)
        argumentBytes.push_back(
            QByteArray::fromStdString(argument_for_child(toAnsi(argument).toStdString())));
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    Pipe input, output, error;
    const bool toFile = !standardErrorFile.isEmpty();
    if (!input.made || !output.made || (!toFile && !error.made))
        return;
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, input.ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, output.ends[1], STDOUT_FILENO);
    if (toFile)
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO,
                                         QFile::encodeName(standardErrorFile).constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
    else
        posix_spawn_file_actions_adddup2(&setup.actions, error.ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return;
    pid_ = pid;
    ended_ = int(::syscall(SYS_pidfd_open, pid, 0));
    if (ended_ < 0) {
        // A child whose end no wait could see is no child to hold.
        reset();
        return;
    }
    started_ = true;
    input_ = input.take(1);
    output_ = output.take(0);
    if (!toFile)
        error_ = error.take(0);
}

bool ToolProcess::waitForStarted(int) const {
    return started_;
}

QProcess::ProcessState ToolProcess::state() const {
    return pid_ > 0 ? QProcess::Running : QProcess::NotRunning;
}

bool ToolProcess::waitForReadyRead(int msecs) {
    return output_ >= 0 && wait(true, msecs);
}

bool ToolProcess::waitForFinished(int msecs) {
    return started_ && wait(false, msecs);
}

// Moves the bytes both ways until new standard output came (forOutput), the child ended or the
// limit passed.
bool ToolProcess::wait(bool forOutput, int msecs) {
    const QDeadlineTimer deadline(msecs);
    while (pid_ > 0) {
        if (cancel_ && cancel_->load())
            return false;
        pollfd watched[] = {{inputQueue_.isEmpty() ? -1 : input_, POLLOUT, 0},
                            {output_, POLLIN, 0},
                            {error_, POLLIN, 0},
                            {ended_, POLLIN, 0}};
        const int ready = ::poll(watched, 4, pollMilliseconds(deadline, cancel_ != nullptr));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && deadline.hasExpired()))
            return false;
        if (watched[0].revents)
            writeInput();
        const bool newOutput = watched[1].revents && readAvailable(output_, outputRead_);
        if (watched[2].revents)
            readAvailable(error_, errorRead_);
        if (forOutput && newOutput)
            return true;
        // The pipes were read in full before: what the child wrote before its end was there
        // when the end was seen.
        if (watched[3].revents)
            reap();
        else if (deadline.hasExpired())
            return false; // a child that writes without end must not keep the wait from its limit
    }
    return !forOutput;
}

void ToolProcess::reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitStatus_ = WIFSIGNALED(status) ? QProcess::CrashExit : QProcess::NormalExit;
    exitCode_ = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    // A child of its own that still writes is not waited for.
    inputQueue_.clear();
    for (int* descriptor : {&input_, &output_, &error_, &ended_})
        closeDescriptor(*descriptor);
}

void ToolProcess::write(const QByteArray& bytes) {
    if (input_ < 0)
        return;
    inputQueue_ += bytes;
    writeInput();
}

void ToolProcess::writeInput() {
    while (input_ >= 0 && !inputQueue_.isEmpty()) {
        const ssize_t count = ::write(input_, inputQueue_.constData(), size_t(inputQueue_.size()));
        if (count > 0) {
            inputQueue_.remove(0, int(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return;
        // The child stopped reading: what it did not take has nowhere to go.
        inputQueue_.clear();
        closeDescriptor(input_);
    }
    if (closeInputWhenWritten_)
        closeDescriptor(input_);
}

void ToolProcess::closeWriteChannel() {
    closeInputWhenWritten_ = true;
    writeInput();
}

QByteArray ToolProcess::readAllStandardOutput() {
    return std::exchange(outputRead_, QByteArray());
}

QByteArray ToolProcess::readAllStandardError() {
    return std::exchange(errorRead_, QByteArray());
}

void ToolProcess::kill() {
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}
