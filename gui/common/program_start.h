// The start of a GUI program on the PC, one for all of them: the application object, the
// settings on the PC, the translations, the exit signals, the account's checks and the main
// window, up to the end of the event loop. A program names only what sets it apart.
#ifndef PROGRAM_START_H
#define PROGRAM_START_H

#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QWidget;

struct GuiProgram {
    // The program's file name: its translations (name_LANGUAGE.qm beside it) and the script that
    // starts it on a display of its own (scripts/run-name.sh).
    QString name;
    // The title of its refusal boxes, untranslated (context "QObject").
    const char* title;
    // Whether the start enables the backup and restore privileges; failing that refuses it.
    bool enablesPrivileges;
    // Builds the main window, not shown yet.
    std::function<std::unique_ptr<QWidget>()> makeWindow;
    // Whether the window found two volumes that share a serial number, which refuses the start
    // (the window goes unshown); empty for a program without that rule.
    std::function<bool(const QWidget& window)> duplicatedSerials;
    // Opens what the command line names, once the window shows; empty for a program that takes
    // no arguments.
    std::function<void(QWidget& window, const QStringList& arguments)> open;
};

// The whole program from main's arguments: without a display it says so on standard error, in the
// user's language, and returns 1; else it makes the application object and runs the program with
// the arguments that Qt left, taken in the PC's ANSI code page.
int runGuiProgram(int& argc, char** argv, const GuiProgram& program);

// The program in an application object made already. Returns -1 when the start is refused, the
// exit code of an exit signal that came meanwhile (exit_signals.h), else the event loop's result.
int runGuiProgram(QApplication& application, const QStringList& arguments,
                  const GuiProgram& program);

#endif
