#include "dialogs.h"
#include "gui_test_main.h"
#include "scripted_dialogs.h"

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxesTakeTheQueuedAnswerAndAreRecorded() {
        ScriptedDialogs answers;
        answers.answerMessage(QMessageBox::No);
        QCOMPARE(dialogs::question(nullptr, "Title", "Save?"), QMessageBox::No);
        QCOMPARE(answers.messages().size(), 1);
        QCOMPARE(answers.messages()[0].icon, QMessageBox::Question);
        QCOMPARE(answers.messages()[0].title, QString("Title"));
        QCOMPARE(answers.messages()[0].text, QString("Save?"));
        QCOMPARE(answers.messages()[0].buttons,
                 QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QVERIFY(answers.unexpected().isEmpty());
    }

    void aDialogWithoutAnAnswerIsCancelledAndReported() {
        ScriptedDialogs answers;
        QCOMPARE(dialogs::critical(nullptr, "Title", "Broken"), QMessageBox::Cancel);
        QCOMPARE(dialogs::openFileName(nullptr, "Open", "C:\\", "*.fdb"), QString());
        bool ok = true;
        QCOMPARE(dialogs::text(nullptr, "Mask", "Enter", QLineEdit::Normal, "", &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(answers.unexpected().size(), 3);
        QVERIFY(answers.unexpected()[0].contains("Broken"));
    }

    void fileDialogsHandBackTheQueuedWindowsPaths() {
        ScriptedDialogs answers;
        answers.answerFiles({"C:\\Users\\a.fdb"});
        answers.answerFiles({"C:\\a.exe", "C:\\b.exe"});
        answers.answerFiles({});
        QCOMPARE(dialogs::saveFileName(nullptr, "Save", "C:\\Users", "Lists (*.fdb)"),
                 QString("C:\\Users\\a.fdb"));
        QCOMPARE(dialogs::openFileNames(nullptr, "Add", "C:\\", "*"),
                 QStringList({"C:\\a.exe", "C:\\b.exe"}));
        QCOMPARE(dialogs::existingDirectory(nullptr, "Folder", "D:\\"), QString());
        QCOMPARE(answers.fileRequests()[0].kind, dialogs::FileKind::Save);
        QCOMPARE(answers.fileRequests()[0].directory, QString("C:\\Users"));
        QCOMPARE(answers.fileRequests()[0].filter, QString("Lists (*.fdb)"));
        QCOMPARE(answers.fileRequests()[2].kind, dialogs::FileKind::Directory);
        QVERIFY(answers.unexpected().isEmpty());
    }

    void textInputGivesTheAnswerOrCancel() {
        ScriptedDialogs answers;
        answers.answerText(QString("*.dll"));
        answers.answerText(std::nullopt);
        bool ok = false;
        QCOMPARE(dialogs::text(nullptr, "Mask", "Enter filename mask", QLineEdit::Normal, "", &ok),
                 QString("*.dll"));
        QVERIFY(ok);
        dialogs::text(nullptr, "Mask", "Enter filename mask", QLineEdit::Normal, "", &ok);
        QVERIFY(!ok);
        QCOMPARE(answers.textRequests()[0].label, QString("Enter filename mask"));
    }
};

TAVREL_GUI_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
