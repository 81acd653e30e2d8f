#include "exit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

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
        if (read(signalPipe[0], &byte, 1) == 1)
            QCoreApplication::exit(128 + byte);
    });
    struct sigaction action = {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}
