// What the benchmarks of the GUI programs share: windows without a display, and boxes printed
// instead of waiting for a click that never comes.
#pragma once

#include "dialogs.h"

#include <QApplication>
#include <QTemporaryDir>

#include <win32_testing.hpp>

#include <functional>

namespace bench {

// A box during a measurement would wait for a click: each is printed and answered Ok instead.
class PrintedDialogs : public dialogs::Answerer {
public:
    PrintedDialogs();
    ~PrintedDialogs() override;
    QMessageBox::StandardButton message(const dialogs::MessageRequest& request) override;
    dialogs::FileChoice files(const dialogs::FileRequest&) override { return {}; }
    std::optional<QString> text(const dialogs::TextRequest&) override { return std::nullopt; }
    void filesList(const dialogs::FilesListRequest& request) override;
    // A progress dialog only shows: the measured work goes on.
    void progressOpened(const dialogs::ProgressRequest&) override {}
    bool progressValue(int) override { return true; }
};

// What a GUI benchmark runs in: a fresh simulated PC, windows without a display, settings in a
// temporary folder and boxes printed.
class GuiBench {
public:
    GuiBench(int& argc, char** argv);

private:
    // Before the PC and the application, which read the environment it sets.
    struct Environment {
        Environment();
        QTemporaryDir settings;
    } environment_;

public:
    win32::TemporaryPc pc;

private:
    QApplication application_;
    PrintedDialogs printed_;
};

// Runs the event loop until done() holds; ends the benchmark when it does not within two
// minutes, as a figure of a run that never finished would measure nothing.
void wait_until(const std::function<bool()>& done, const char* what);

} // namespace bench
