// The start of the editor: its refusals and the window it shows.
#include "editor_settings.h"
#include "editor_start.h"

#include "gui_test_main.h"
#include "icredit.h"
#include "scripted_dialogs.h"
#include "start_refusal_pc.h"
#include "win32_testing.hpp"

#include <QTimer>

namespace {

// Closes the main window once the event loop runs, and notes its title; a start that never
// runs the loop leaves nothing behind for the next one.
class WindowCloser {
public:
    // The zero-delay single-shot timer fires only once an event loop processes events, so it
    // reaches the window that runGuiProgram shows. If no icredit window is top-level at that
    // moment, the title is left as it was. The captured pointer must outlive the timer, which it
    // does here because both live in the same test scope.
    explicit WindowCloser(QString* title) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [title] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<icredit*>(window)) {
                    *title = window->windowTitle();
                    window->close();
                }
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

} // namespace

class IcreditStartTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the Win32 call to make fail (empty for none), whether the user is an
    // administrator, whether volumes carry duplicated serials, and the one critical text expected.
    // The second and third rows show that a failing SID build or membership test is reported as a
    // lack of administrator rights.
    void refusals_data() {
        QTest::addColumn<QString>("failingCall");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("duplicatedSerials");
        QTest::addColumn<QString>("text");
        const QString notAdministrator =
            "Error: you should have administrator's privileges to run the program.";
        QTest::newRow("not an administrator") << QString() << false << false << notAdministrator;
        QTest::newRow("SID not built")
            << "AllocateAndInitializeSid" << true << false << notAdministrator;
        QTest::newRow("membership not tested")
            << "CheckTokenMembership" << true << false << notAdministrator;
        QTest::newRow("duplicated serials")
            << QString() << true << true
            << "Error: volumes with duplicated SN detected. The application will be closed.";
    }

    void refusals() {
        QFETCH(QString, failingCall);
        QFETCH(bool, administrator);
        QFETCH(bool, duplicatedSerials);
        QFETCH(QString, text);
        win32::TemporaryPc pc;
        // Any stored main-window geometry is removed after the PC is prepared, so the last check
        // sees only what this start writes.
        prepareStartPc(pc, failingCall, administrator, duplicatedSerials);
        WindowStore().remove("MainWindow");
        ScriptedDialogs dialogs;
        // The scripted Ok closes the single critical box without a user.
        dialogs.answerMessage(QMessageBox::Ok);
        QString shown;
        const WindowCloser closer(&shown);
        // A refused start returns -1. An empty shown title then proves that no main window reached
        // the event loop.
        QCOMPARE(runGuiProgram(*qApp, QStringList(), registryListEditor()), -1);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.messages().first().title,
                 QString("ZURUZ IC management tool for registry"));
        QCOMPARE(dialogs.messages().first().text, text);
        QCOMPARE(shown, QString());
        // The window built for the serial check still writes its size and position.
        QCOMPARE(WindowStore().contains("MainWindow/size"), duplicatedSerials);
    }

    void anAdministratorStartsWithTheWindowTitled() {
        win32::TemporaryPc pc;
        ScriptedDialogs dialogs;
        QString shown;
        const WindowCloser closer(&shown);
        // A default temporary PC passes both checks. The run returns 0 once the closer shuts the
        // window, no box appears, and the closer captures the title.
        QCOMPARE(runGuiProgram(*qApp, QStringList(), registryListEditor()), 0);
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(shown, QString("ZURUZ IC management tool for registry"));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditStartTest)
#include "icredit_start_test.moc"
