#include "exit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// The exit code of the first signal the event loops read; 0 while none came.
int firstExitCode = 0;

// Runs on any thread at any moment: only the signal-safe write of one byte.
extern "C" void onExitSignal(int number) {
    const int savedErrno = errno;
    const char byte = char(number);
    if (write(signalPipe[1], &byte, 1) < 0) {
        // A full pipe already holds a signal for the loop to read.
    }
    errno = savedErrno;
}

} // namespace

void quitOnExitSignals(QCoreApplication& application) {
    // Once a process: the pipe and handlers stay for its whole life.
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte = 0;
        if (read(signalPipe[0], &byte, 1) != 1)
            return;
        if (firstExitCode == 0)
            firstExitCode = 128 + byte;
        QCoreApplication::exit(firstExitCode);
    });
    struct sigaction action = {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

int receivedExitSignal() {
    return firstExitCode;
}

int runUnlessSignalled(QCoreApplication& application) {
    // A signal read by a box's loop before this one ran ended that loop only: the application's
    // loop forgets an exit asked before it started.
    if (firstExitCode == 0) {
        const int result = application.exec();
        if (firstExitCode == 0)
            return result;
    }
    // The loop's end forgot the exit again: asked once more, it keeps any loop on the way out
    // (a box while the window goes) from waiting for a second signal.
    QCoreApplication::exit(firstExitCode);
    return firstExitCode;
}
