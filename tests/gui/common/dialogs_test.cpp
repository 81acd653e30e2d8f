/*
 * Tests the dialogs wrappers in two modes. While a ScriptedDialogs object is alive, each dialog
 * call takes the next queued answer of its kind and is recorded with its title, text, buttons or
 * file settings; a call that finds no answer is cancelled and listed as unexpected. Without that
 * object, Qt's own widgets appear, and a zero-delay timer or a direct call acts on them once they
 * are up. The file-dialog tests also set up a temporary PC, whose Windows paths hostFile maps to
 * host files and whose drive roots preparePcFileDialog offers.
 */
#include "dialogs.h"
#include "gui_test_main.h"
#include "host_file.h"
#include "pc_file_dialog.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <win32_testing.hpp>

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxesTakeTheQueuedAnswerAndAreRecorded() {
        ScriptedDialogs answers;
        // A queued No is returned in place of a click, and question records the Question icon with
        // Yes and No buttons.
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

    void aPlainBoxHasNeitherIconNorTitle() {
        ScriptedDialogs answers;
        // plain passes its buttons and its default button through unchanged and leaves both the
        // icon and the title empty.
        answers.answerMessage(QMessageBox::Yes);
        QCOMPARE(dialogs::plain(nullptr, "Delete?", QMessageBox::Yes | QMessageBox::Cancel,
                                QMessageBox::Yes),
                 QMessageBox::Yes);
        QCOMPARE(answers.messages().size(), 1);
        const dialogs::MessageRequest box = answers.messages()[0];
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(box.title.isEmpty());
        QCOMPARE(box.text, QString("Delete?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
    }

    // Qt's own box, as the administrator sees it.
    void aPlainBoxShowsNeitherIconNorTitle() {
        QMessageBox::Icon icon = QMessageBox::Question;
        QString title = "unset";
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // dialogs::plain blocks in the box's own event loop, so the zero-delay timer only fires
        // once the box is the active modal widget; clicking Cancel ends that loop, which is why
        // plain returns Cancel.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            icon = box->icon();
            title = box->windowTitle();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(QMessageBox::Cancel)->click();
        });
        QCOMPARE(dialogs::plain(nullptr, "Delete?", QMessageBox::Yes | QMessageBox::Cancel,
                                QMessageBox::Yes),
                 QMessageBox::Cancel);
        QCOMPARE(icon, QMessageBox::NoIcon);
        QVERIFY(title.isEmpty());
        QCOMPARE(defaultButton, QMessageBox::Yes);
    }

    void aDialogWithoutAnAnswerIsCancelledAndReported() {
        ScriptedDialogs answers;
        // With nothing queued, a message box gives Cancel, a file dialog an empty string, and text
        // an empty string with ok set false; each call adds one entry to unexpected.
        QCOMPARE(dialogs::critical(nullptr, "Title", "Broken"), QMessageBox::Cancel);
        QCOMPARE(dialogs::openFileName(nullptr, "Open", "C:\\", "*.fdb"), QString());
        bool ok = true;
        QCOMPARE(dialogs::text(nullptr, "Mask", "Enter", QLineEdit::Normal, "", &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(answers.unexpected().size(), 3);
        QVERIFY(answers.unexpected()[0].contains("Broken"));
    }

    void fileDialogsHandBackTheQueuedWindowsPaths() {
        win32::TemporaryPc pc;
        ScriptedDialogs answers;
        // File answers are taken in call order: the first goes to saveFileName, the second to
        // openFileNames, and the empty list to existingDirectory, which then returns an empty
        // string as a cancel.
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

    // "Save as" into a host folder outside the PC: a box says so and the dialog opens again,
    // where a choice on the PC is taken; a cancel after the box is a cancel.
    void aChoiceOutsideThePcsDrivesIsRefusedNeverTakenForCancel() {
        win32::TemporaryPc pc;
        pc.write('C', "lists/a.fdb", "FILETSIL");
        ScriptedDialogs answers;
        // A host path outside every PC drive brings up a Warning box titled with the dialog's
        // title; the dialog then opens again, making two file requests, and the PC path answered
        // second is returned.
        answers.answerHostFiles({"/tmp/unsaved.fdb"});
        answers.answerMessage(QMessageBox::Ok);
        answers.answerFiles({"C:\\lists\\a.fdb"});
        QCOMPARE(dialogs::saveFileName(nullptr, "Save as", "", "*.fdb"),
                 QString("C:\\lists\\a.fdb"));
        QCOMPARE(answers.fileRequests().size(), 2);
        QCOMPARE(answers.messages().size(), 1);
        const dialogs::MessageRequest refusal = answers.messages()[0];
        QCOMPARE(refusal.icon, QMessageBox::Warning);
        QCOMPARE(refusal.title, QString("Save as"));
        QVERIFY(refusal.text.startsWith("\"/tmp/unsaved.fdb\" is not on a drive of this computer"));
        QVERIFY(refusal.text.contains("C:\\"));

        // One outside path refuses the whole selection, including the file on the PC; the empty
        // answer after the box then gives an empty list, as a cancel.
        answers.answerHostFiles({hostFile("C:\\lists\\a.fdb"), "/etc/hostname"});
        answers.answerMessage(QMessageBox::Ok);
        answers.answerFiles({});
        QCOMPARE(dialogs::openFileNames(nullptr, "Add", "C:\\", "*"), QStringList());
        QCOMPARE(answers.messages().size(), 2);
        QVERIFY(answers.messages()[1].text.contains("/etc/hostname"));
        QVERIFY(answers.unexpected().isEmpty());
    }

    // Qt's dialog opens in the folder given, or drive C:'s root, with the PC's drives beside.
    void theFileDialogOpensOnThePc() {
        win32::TemporaryPc pc;
        pc.write('C', "lists/a.fdb", "FILETSIL");
        // Canonical paths let the comparison hold even when the host folders are reached through
        // links.
        const auto folderOf = [](const QFileDialog& dialog) {
            return QFileInfo(dialog.directory().path()).canonicalFilePath();
        };
        const auto hostFolder = [](const QString& windows) {
            return QFileInfo(hostFile(windows)).canonicalFilePath();
        };
        QFileDialog none;
        // With no folder given, the dialog opens at C:\, has one sidebar entry per PC drive root,
        // and uses Qt's own widget instead of the native one.
        preparePcFileDialog(none, {dialogs::FileKind::Open, "Open", "", "*.fdb"});
        QCOMPARE(folderOf(none), hostFolder("C:\\"));
        QVERIFY(pcDriveRoots().contains("C:\\"));
        QCOMPARE(none.sidebarUrls().size(), pcDriveRoots().size());
        QVERIFY(none.sidebarUrls().contains(QUrl::fromLocalFile(hostFile("C:\\"))));
        QVERIFY(none.testOption(QFileDialog::DontUseNativeDialog));

        QFileDialog folder;
        preparePcFileDialog(folder, {dialogs::FileKind::Save, "Save", "C:\\lists", "*.fdb"});
        QCOMPARE(folderOf(folder), hostFolder("C:\\lists"));
        QCOMPARE(folder.acceptMode(), QFileDialog::AcceptSave);

        QFileDialog named;
        preparePcFileDialog(named, {dialogs::FileKind::Save, "Save", "files.csv", "(*.csv)"});
        QCOMPARE(folderOf(named), hostFolder("C:\\"));
        QCOMPARE(QFileInfo(named.selectedFiles().value(0)).fileName(), QString("files.csv"));
    }

    void textInputGivesTheAnswerOrCancel() {
        ScriptedDialogs answers;
        answers.answerText(QString("*.dll"));
        // std::nullopt is the queued form of a cancel, so the second call sets ok false.
        answers.answerText(std::nullopt);
        bool ok = false;
        QCOMPARE(dialogs::text(nullptr, "Mask", "Enter filename mask", QLineEdit::Normal, "", &ok),
                 QString("*.dll"));
        QVERIFY(ok);
        dialogs::text(nullptr, "Mask", "Enter filename mask", QLineEdit::Normal, "", &ok);
        QVERIFY(!ok);
        QCOMPARE(answers.textRequests()[0].label, QString("Enter filename mask"));
    }

    void theBoxOfMissingEntriesIsRecordedWithoutAnAnswer() {
        ScriptedDialogs answers;
        // The list of missing entries needs no queued answer and is not counted as unexpected.
        dialogs::filesList(nullptr, {"Missing", {"C:\\a.exe", "D:\\b"}, false});
        QCOMPARE(answers.filesLists().size(), 1);
        QCOMPARE(answers.filesLists()[0].header, QString("Missing"));
        QCOMPARE(answers.filesLists()[0].entries, (QStringList{"C:\\a.exe", "D:\\b"}));
        QVERIFY(!answers.filesLists()[0].leaveAtSave);
        QVERIFY(answers.unexpected().isEmpty());
    }

    void aProgressShowsItsValuesUntilCancelledOrClosed() {
        ScriptedDialogs answers;
        // The cancel arrives at the second step, so wasCanceled is false after step one and true
        // after step two; the third step still raises the value to 3, but only 1 and 2 are
        // recorded.
        answers.cancelProgressAt(2);
        {
            dialogs::Progress progress(nullptr, {"Saving", "", "Abort", 5});
            progress.step();
            QVERIFY(!progress.wasCanceled());
            progress.step();
            QVERIFY(progress.wasCanceled());
            progress.step();
            QCOMPARE(progress.value(), 3);
        }
        dialogs::Progress closed(nullptr, {"Saving", "", "", 1});
        // Closing is no cancel, and the step after close adds no value, so progressValues keeps
        // only the first progress's 1 and 2.
        closed.close();
        closed.step();
        QVERIFY(!closed.wasCanceled());
        QCOMPARE(answers.progressRequests().size(), 2);
        QCOMPARE(answers.progressRequests()[0].title, QString("Saving"));
        QCOMPARE(answers.progressRequests()[0].cancelText, QString("Abort"));
        QCOMPARE(answers.progressRequests()[0].maximum, 5);
        QCOMPARE(answers.progressValues(), (QList<int>{1, 2}));
    }

    // Qt's own dialog: a cancel hides it for good, and closing it is no cancel.
    void aProgressWindowStaysHiddenOnceCancelled() {
        // Qt's progress window is found among the top-level widgets; after cancel, a further step
        // does not show it again.
        dialogs::Progress progress(nullptr, {"Saving", "", "", 5});
        QProgressDialog* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget))
                window = dialog;
        QVERIFY(window);
        QVERIFY(window->isVisible());
        progress.step();
        QCOMPARE(window->value(), 1);
        window->cancel();
        progress.step();
        QVERIFY(!window->isVisible());
        QVERIFY(progress.wasCanceled());

        dialogs::Progress closed(nullptr, {"Saving", "", "", 5});
        closed.step();
        closed.close();
        QVERIFY(!closed.wasCanceled());
    }
};

TAVREL_GUI_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
