/*
 * Starts every GUI program in a fixed order. The display check comes first, before any
 * QApplication exists. Then come the application-wide setup (icon, organisation, settings on the
 * PC, translations, exit signals), the privilege and administrator checks, and the window with its
 * serial-number check; the event loop runs last. Each refusal shows a message box and returns
 * before the window is shown. The second runGuiProgram also accepts an application object made
 * elsewhere.
 */
#include "program_start.h"

#include "access_checks.h"
#include "ansi_text.h"
#include "dialogs.h"
#include "display_check.h"
#include "exit_signals.h"
#include "pc_settings.h"
#include "translators.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include <cstdio>

namespace {

// Texts of the start-up, translated in the context "QObject" as the programs' titles are.
const char* const noPrivileges =
    QT_TRANSLATE_NOOP("QObject", "Error: can't retrieve some privileges.");
const char* const notAdministrator = QT_TRANSLATE_NOOP(
    "QObject", "Error: you should have administrator's privileges to run the program.");
const char* const sharedSerials = QT_TRANSLATE_NOOP(
    "QObject", "Error: volumes with duplicated SN detected. The application will be closed.");
const char* const noDisplay =
    QT_TRANSLATE_NOOP("QObject", "%1 needs a display: set DISPLAY to an X server's display, or "
                                 "start it with scripts/run-%1.sh, which starts one of its own.");

// Told before Qt is there to install translations: the program's own, loaded for this text.
void tellDisplayMissing(const QString& program) {
    const auto translator = loadedTranslator(program + QLatin1Char('_'));
    QString text = translator ? translator->translate("QObject", noDisplay) : QString();
    // The untranslated text is used when no translator was loaded or it has no entry for this
    // text.
    if (text.isEmpty())
        text = QString::fromLatin1(noDisplay);
    // Qt's own messages on a host terminal are UTF-8 too.
    std::fprintf(stderr, "%s\n", text.arg(program).toUtf8().constData());
}

// A refusal ends the start with -1; but when an exit signal closed its box, with that signal's
// code.
int refuse(const GuiProgram& program, QMessageBox::Icon icon, const char* text) {
    dialogs::message(nullptr, {icon, QCoreApplication::translate("QObject", program.title),
                               QCoreApplication::translate("QObject", text), QMessageBox::Ok,
                               QMessageBox::NoButton});
    const int signalled = receivedExitSignal();
    return signalled != 0 ? signalled : -1;
}

} // namespace

int runGuiProgram(int& argc, char** argv, const GuiProgram& program) {
    if (displayMissing(argc, argv)) {
        tellDisplayMissing(program.name);
        return 1;
    }
    QApplication application(argc, argv);
    QStringList arguments;
    // argv[0] is skipped, and QApplication has already removed the options it took, lowering argc
    // to match.
    for (int i = 1; i < argc; ++i)
        arguments << fromAnsi(argv[i]);
    return runGuiProgram(application, arguments, program);
}

int runGuiProgram(QApplication& application, const QStringList& arguments,
                  const GuiProgram& program) {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/logo.png")));
    QApplication::setOrganizationName(QStringLiteral("velmarion"));
    // This runs before any window is built, so the window's settings and Qt's own land in the PC
    // user's folder.
    keepUserSettingsOnPc();
    installTranslators(application, program.name);
    quitOnExitSignals(application);

    // The administrator result is taken before the privilege step but judged after it, so a failed
    // privilege step is the one reported.
    const bool administrator = isAdministrator();
    if (program.enablesPrivileges && !enableBackupRestorePrivileges())
        return refuse(program, QMessageBox::Warning, noPrivileges);
    if (!administrator)
        return refuse(program, QMessageBox::Critical, notAdministrator);
    const std::unique_ptr<QWidget> window = program.makeWindow();
    // The window is built first because the check asks it; on a refusal the unique_ptr destroys it
    // unshown as the function returns.
    if (program.duplicatedSerials && program.duplicatedSerials(*window))
        return refuse(program, QMessageBox::Critical, sharedSerials);
    window->show();
    if (program.open)
        program.open(*window, arguments);
    return runUnlessSignalled(application);
}
