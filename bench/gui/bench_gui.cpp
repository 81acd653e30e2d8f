/*
 * Installs PrintedDialogs as the dialogs' answerer for its lifetime, sets the environment the GUI
 * benchmarks need before the application is made, and gives wait_until, which turns the event loop
 * until a condition holds or two minutes pass.
 */
#include "bench_gui.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace bench {

PrintedDialogs::PrintedDialogs() {
    // Registered here and unset in the destructor, so no answerer is left pointing at a destroyed
    // object.
    dialogs::setAnswerer(this);
}

PrintedDialogs::~PrintedDialogs() {
    dialogs::setAnswerer(nullptr);
}

QMessageBox::StandardButton PrintedDialogs::message(const dialogs::MessageRequest& request) {
    std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
    return QMessageBox::Ok;
}

void PrintedDialogs::filesList(const dialogs::FilesListRequest& request) {
    std::fprintf(stderr, "box: %s (%d entries)\n", qPrintable(request.header),
                 int(request.entries.size()));
}

GuiBench::Environment::Environment() {
    // The offscreen platform needs no display; the config home in the temporary folder keeps the
    // programs' settings out of the user's own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
}

GuiBench::GuiBench(int& argc, char** argv) : application_(argc, argv) {}

void wait_until(const std::function<bool()>& done, const char* what) {
    const QDeadlineTimer deadline(120000);
    // Wakes the wait for more events, so that the deadline is looked at.
    QTimer tick;
    tick.start(100);
    while (!done()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "benchmark stopped: %s did not end\n", what);
            std::exit(2);
        }
        // WaitForMoreEvents sleeps until an event comes; the 100 ms timer makes sure one does, so
        // an expired deadline is noticed.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace bench
