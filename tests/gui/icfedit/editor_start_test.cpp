// The start of the editor: its refusals, the list named on the command line, and the Russian
// translation beside the program.
#include "editor_start.h"

#include "FMain.h"
#include "editor_fixture.h"
#include "gui_test_main.h"
#include "start_refusal_pc.h"

#include <QApplication>
#include <QTimer>
#include <QTranslator>

using namespace editor_test;

namespace {

// Closes the main window once the event loop runs.
void closeWindowsSoon() {
    // A zero timer fires only once the event loop inside runGuiProgram is running, so the window
    // exists to be closed and the run can return.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<FMain*>(window))
                window->close();
        }
    });
}

} // namespace

class EditorStartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useRealIcfiles(); }

    void refusals_data() {
        QTest::addColumn<QString>("failingCall");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("duplicatedSerials");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        const QString privileges = "Error: can't retrieve some privileges.";
        // A failing privilege call gives a warning, while a missing administrator right or
        // duplicated volume serials give a critical error. failingCall names the call that
        // prepareStartPc makes fail.
        QTest::newRow("token") << "OpenProcessToken" << true << false << int(QMessageBox::Warning)
                               << privileges;
        QTest::newRow("lookup") << "LookupPrivilegeValueA" << true << false
                                << int(QMessageBox::Warning) << privileges;
        QTest::newRow("adjustment")
            << "AdjustTokenPrivileges" << true << false << int(QMessageBox::Warning) << privileges;
        QTest::newRow("not an administrator")
            << QString() << false << false << int(QMessageBox::Critical)
            << "Error: you should have administrator's privileges to run the program.";
        QTest::newRow("duplicated serials")
            << QString() << true << true << int(QMessageBox::Critical)
            << "Error: volumes with duplicated SN detected. The application will be closed.";
    }

    void refusals() {
        QFETCH(QString, failingCall);
        QFETCH(bool, administrator);
        QFETCH(bool, duplicatedSerials);
        QFETCH(int, icon);
        QFETCH(QString, text);
        win32::TemporaryPc pc;
        prepareStartPc(pc, failingCall, administrator, duplicatedSerials);
        ScriptedDialogs dialogs;
        // The one expected message box is answered with Ok. The run must then return -1 and leave
        // no main window active.
        dialogs.answerMessage(QMessageBox::Ok);
        closeWindowsSoon();
        QCOMPARE(runGuiProgram(*qApp, {}, fileListEditor()), -1);
        QCOMPARE(dialogs.messages().size(), 1);
        // The icon is compared as an int because the data column stores it as one.
        QCOMPARE(int(dialogs.messages().first().icon), icon);
        QCOMPARE(dialogs.messages().first().title,
                 QString("ZURUZ IC management tool for OS files"));
        QCOMPARE(dialogs.messages().first().text, text);
        QVERIFY(!qobject_cast<FMain*>(QApplication::activeWindow()));
    }

    void anAdministratorWithoutTheBackupPrivilegeStarts() {
        win32::TemporaryPc pc;
        // Only SeRestorePrivilege is granted, yet the start still succeeds with exit code 0 and no
        // message.
        pc.config().privileges = {"SeRestorePrivilege"};
        pc.apply();
        ScriptedDialogs dialogs;
        closeWindowsSoon();
        QCOMPARE(runGuiProgram(*qApp, {}, fileListEditor()), 0);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void theListNamedOnTheCommandLineIsOpened() {
        win32::TemporaryPc pc;
        makeList("C:\\named.fdb", {"C:\\Windows\\notepad.exe"});
        ScriptedDialogs dialogs;
        QString opened;
        // Reads the list path shown in the window before closing it. The list is named with a
        // forward slash on the command line but must appear with backslashes.
        QTimer::singleShot(0, [&opened] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* editor = qobject_cast<FMain*>(window)) {
                    opened = editor->ui.lineEdit->text();
                    editor->close();
                }
            }
        });
        QCOMPARE(runGuiProgram(*qApp, {"C:/named.fdb"}, fileListEditor()), 0);
        QCOMPARE(opened, QString("C:\\named.fdb"));
    }

    void otherArgumentsOpenNoList() {
        win32::TemporaryPc pc;
        makeList("C:\\named.fdb", {"C:\\Windows\\notepad.exe"});
        for (const QStringList& arguments :
             {QStringList{"C:\\named.fdb", "C:\\named.fdb"}, QStringList{"C:\\none.fdb"}}) {
            ScriptedDialogs dialogs;
            // Starting from "(not run)" means an empty result proves that the timer ran and found
            // the window, not only that no list was opened.
            QString opened = "(not run)";
            QTimer::singleShot(0, [&opened] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* editor = qobject_cast<FMain*>(window)) {
                        opened = editor->ui.lineEdit->text();
                        editor->close();
                    }
                }
            });
            QCOMPARE(runGuiProgram(*qApp, arguments, fileListEditor()), 0);
            QCOMPARE(opened, QString());
        }
    }

    void theRussianTranslationReplacesTheTexts() {
        QTranslator russian;
        // The catalogue is loaded from the translations folder given at build time.
        QVERIFY(russian.load("icfedit_ru", QString(ICFEDIT_TRANSLATIONS)));
        QCOMPARE(russian.translate("FMain", "Uncontrol"), QString("Снять с контроля"));
        QCOMPARE(russian.translate("QObject", "Error: can't retrieve some privileges."),
                 QString("Ошибка: ошибка получения необходимых привилегий."));
        QCOMPARE(russian.translate("FMain", "%1          Number of records %2          %3"),
                 QString("%1          Количество записей: %2          %3"));
        const QString controlled = russian.translate("FMain", "controlled");
        const QString uncontrolled = russian.translate("FMain", "uncontrolled");
        QVERIFY(!controlled.isEmpty());
        // "uncontrolled" must not begin with the translation of "controlled", and the same text
        // under the QObject context must give the FMain translation.
        QVERIFY(!uncontrolled.startsWith(controlled));
        QCOMPARE(russian.translate("QObject", "controlled"), controlled);
    }

    // Qt's own texts (message box buttons, the file dialog) come from Qt's catalogues beside the
    // program, which the start-up loads as "qt_" of the locale; qt_ru.qm draws in qtbase_ru.qm.
    void qtsOwnRussianTextsLieBesideTheProgram() {
        QTranslator qt;
        QVERIFY(qt.load("qt_ru", QString(ICFEDIT_TRANSLATIONS)));
        // The keys use Qt's own context names, so these lines check that the catalogue loaded is
        // Qt's.
        QCOMPARE(qt.translate("QPlatformTheme", "&Yes"), QString("&Да"));
        QCOMPARE(qt.translate("QPlatformTheme", "Cancel"), QString("Отмена"));
        QCOMPARE(qt.translate("QFileDialog", "Look in:"), QString("Перейти к:"));
    }
};

TAVREL_GUI_TEST_MAIN(EditorStartTest)
#include "editor_start_test.moc"
