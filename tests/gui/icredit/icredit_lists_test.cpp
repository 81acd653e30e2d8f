// The commands on the list file as a whole, against icregs played by a script: the order of a
// save and where it stops, save as, clear, and the save question under every command that would
// drop pending changes.
#include "gui_test_main.h"
#include "replay_tool.h"
#include "window_fixture.h"

#include <QFile>

using namespace icredit_test;

namespace {

// The list file as the window names it in lineEdit_2; the tests write it at Lists/keys.rdb on
// drive C.
const QString listFile = "C:\\Lists\\keys.rdb";
// After a failed save the file must still hold exactly these bytes, which checkPendingKept
// compares.
const QByteArray listBytes("REGISTRY list as icregs wrote it");
const QString title = "ZURUZ IC management tool for registry";
// The fake tool's reply to one step of a save or clear; failure is the refusal, and an optional
// third argument to setReply adds an error line.
const QByteArray success = "Success: done.\r\n";
const QByteArray failure = "Failure: no record removed.\r\n";

// Record paths built from place, key and, for start and locale, a value name.
const QString zuruz = recordPath({"HKEY_LOCAL_MACHINE\\Software", "velmarion\\ZURUZ"});
const QString start =
    recordPath({"HKEY_LOCAL_MACHINE\\System", "ControlSet001\\Services\\tavrel", "Start"});
const QString locale = recordPath({"HKEY_CURRENT_USER", "Control Panel\\International", "Locale"});
// Two records numbered 1 and 2, so removing start, the second record, is sent as "-2".
const QByteArray twoRecords =
    listDump({"1;2;velmarion\\ZURUZ;", "2;1;ControlSet001\\Services\\tavrel;Start"});

// Reads a file from the host folder that backs drive C; a file that cannot be opened compares as
// an empty array.
QByteArray hostBytes(const win32::TemporaryPc& pc, const std::string& path) {
    QFile file(QString::fromStdString(pc.host('C', path)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// init makes a fresh window and a fresh fake icregs for each test; cleanup fails a test that left
// a queued file answer unused or met a dialog that no answer was queued for.
class IcreditListsTest : public QObject {
    Q_OBJECT

    // A window with keys.rdb open (two records), the removal of one record and the addition of
    // one entry pending.
    void openWithChanges() {
        w_->pc.write('C', "Lists/keys.rdb", listBytes.toStdString());
        fake_->setDump(twoRecords);
        w_->window->openFile(listFile);
        QCOMPARE(w_->window->ui.lineEdit_2->text(), listFile);
        // The pending lists and the title's mark are set directly, as edits in the window would
        // leave them, so each test starts from one removal and one addition.
        w_->window->mRemovedPaths << start;
        w_->window->mAddedPaths << locale;
        w_->window->setWindowTitle(title + '*');
    }
    // Imports a CSV file of one entry that the registry holds: no list file afterwards, the
    // entry pending.
    void importLocale() {
        // A CSV of a header row and one entry naming a value the registry holds.
        w_->pc.write('C', "Lists/keys.csv",
                     "Place;Registry key;Registry value\r\n"
                     "HKEY_CURRENT_USER;Control Panel\\International;Locale\r\n");
        w_->dialogs.answerFiles({"C:\\Lists\\keys.csv"});
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionImport_from_file->trigger();
        QCOMPARE(w_->window->mAddedPaths, QStringList{locale});
    }
    // Replies are numbered by step: with openWithChanges, step 1 answers "-2", step 2 the
    // selection of the key, step 3 "+Locale", so three replies carry a whole save.
    void succeedAll(int replies) {
        for (int n = 1; n <= replies; ++n)
            fake_->setReply(n, success);
    }
    // What a save that did not complete must leave: both pending lists, the title's mark and the
    // list file's bytes.
    void checkPendingKept() {
        QCOMPARE(w_->window->mRemovedPaths, QStringList{start});
        QCOMPARE(w_->window->mAddedPaths, QStringList{locale});
        QCOMPARE(w_->window->windowTitle(), title + '*');
        QCOMPARE(hostBytes(w_->pc, "Lists/keys.rdb"), listBytes);
    }

private slots:
    void init() {
        w_ = std::make_unique<Window>();
        fake_ = std::make_unique<ReplayTool>("icregs");
        w_->window->mRegistryList.setWaitLimit(10000);
    }
    void cleanup() {
        QCOMPARE(w_->dialogs.filesLists().size(), 0);
        QVERIFY2(w_->dialogs.unexpected().isEmpty(),
                 qPrintable(w_->dialogs.unexpected().join('|')));
        fake_.reset();
        w_.reset();
    }

    void saveSendsRemovalsThenAdditionsThenReloads() {
        openWithChanges();
        succeedAll(3);
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionSave->trigger();
        QCOMPARE(w_->messageTexts(), QStringList{"Operation completed successfully."});
        QVERIFY(w_->window->ui.statusBar->currentMessage().endsWith("Not modified"));
        // Removals go first ("-2"), then for each addition the key is selected with "k" and its
        // value added with "+Locale", then "q" ends the tool.
        QCOMPARE(fake_->commands(),
                 QByteArray("#\n-2\nkHKEY_CURRENT_USER\\Control Panel\\International\n+Locale\n"
                            "q\n#\n"));
        // The tool was run twice in all since the window was made, and both pending lists are
        // empty afterwards.
        QCOMPARE(fake_->runs().size(), 2);
        QVERIFY(w_->window->mAddedPaths.isEmpty());
        QVERIFY(w_->window->mRemovedPaths.isEmpty());
        QCOMPARE(w_->window->windowTitle(), title);
    }

    // The first refusal ends the save: the tool is ended without writing what it was sent, so
    // the list file stays whole, the list is read again and every change stays pending.
    void aSaveStopsAtTheFirstRefusal_data() {
        QTest::addColumn<int>("refused");
        QTest::addColumn<QByteArray>("sent");
        // Refusing step 1 stops before the key is selected; refusing step 3 stops after "+Locale",
        // and in both rows no "q" is sent.
        QTest::newRow("removal") << 1 << QByteArray("#\n-2\n#\n");
        QTest::newRow("addition")
            << 3
            << QByteArray("#\n-2\nkHKEY_CURRENT_USER\\Control Panel\\International\n+Locale\n#\n");
    }
    void aSaveStopsAtTheFirstRefusal() {
        QFETCH(int, refused);
        QFETCH(QByteArray, sent);
        openWithChanges();
        succeedAll(3);
        fake_->setReply(refused, failure, "Error: refused by the test.\r\n");
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionSave->trigger();
        QCOMPARE(fake_->commands(), sent);
        QCOMPARE(w_->dialogs.messages().size(), 1);
        QCOMPARE(w_->dialogs.messages()[0].icon, QMessageBox::Critical);
        QVERIFY(w_->messageTexts()[0].contains("no record"));
        checkPendingKept();
        // The list read again still shows its two records, and Save stays enabled with the changes
        // pending.
        QCOMPARE(w_->window->listedPaths().size(), 2);
        QVERIFY(w_->window->ui.actionSave->isEnabled());
    }

    void saveAs_data() {
        QTest::addColumn<bool>("listOpen");
        QTest::addColumn<QString>("chosen");
        // The file the chosen name leads to, as the tool finds it: the open list's copy.
        QTest::addColumn<QString>("copy");
        // The first row names keys.rdb in other case and with slashes, so the copy the tool finds
        // is the open list itself.
        QTest::newRow("the open list, named otherwise") << true << "c:/lists/KEYS.rdb"
                                                        << "Lists/keys.rdb";
        QTest::newRow("a new name") << true << "C:\\Lists\\copy.rdb"
                                    << "Lists/copy.rdb";
        QTest::newRow("no list open") << false << "C:\\Lists\\new.rdb" << QString();
    }
    void saveAs() {
        QFETCH(bool, listOpen);
        QFETCH(QString, chosen);
        QFETCH(QString, copy);
        if (listOpen) {
            openWithChanges();
        } else {
            fake_->setDump(listDump({}));
            w_->window->mAddedPaths << locale;
            w_->window->setWindowTitle(title + '*');
        }
        succeedAll(3);
        w_->dialogs.answerFiles({chosen});
        w_->window->ui.actionSave_as->trigger();
        QCOMPARE(w_->dialogs.fileRequests().size(), 1);
        QCOMPARE(w_->dialogs.fileRequests()[0].caption, QString("Save File"));
        QCOMPARE(w_->dialogs.fileRequests()[0].directory, QString("registry"));
        QCOMPARE(w_->dialogs.fileRequests()[0].filter, QString("(*.rdb);;(*.*)"));
        QVERIFY(w_->dialogs.messages().isEmpty());
        // The last run gets -f with the chosen name, slashes turned to backslashes, followed by
        // "-".
        QCOMPARE(fake_->runs().last(),
                 (QStringList{"-f", QString(chosen).replace('/', '\\'), "-"}));
        QCOMPARE(w_->window->ui.lineEdit_2->text(), QString(chosen).replace('/', '\\'));
        QCOMPARE(w_->window->windowTitle(), title);
        QVERIFY(w_->window->mAddedPaths.isEmpty());
        // With a list open, the chosen file ends up with the open list's bytes; with none open, no
        // file is created at that name.
        if (copy.isEmpty())
            QVERIFY(!QFile::exists(QString::fromStdString(w_->pc.host('C', "Lists/new.rdb"))));
        else
            QCOMPARE(hostBytes(w_->pc, copy.toStdString()), listBytes);
        // Save as leaves the open list's own file as it was.
        if (listOpen)
            QCOMPARE(hostBytes(w_->pc, "Lists/keys.rdb"), listBytes);
    }

    void saveAsOntoAFileThatCannotGo() {
        // A folder named taken.rdb stands where the file would go; Save with no list open asks for
        // a name, and the failure is reported before any tool run.
        w_->pc.write('C', "Lists/taken.rdb/inside.txt", "a folder in the way");
        w_->window->mAddedPaths << locale;
        w_->window->setWindowTitle(title + '*');
        w_->dialogs.answerFiles({"C:\\Lists\\taken.rdb"});
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionSave->trigger();
        QCOMPARE(w_->messageTexts(),
                 QStringList{"Error: unable to overwrite 'C:\\Lists\\taken.rdb'."});
        QVERIFY(fake_->runs().isEmpty());
        QCOMPARE(w_->window->mAddedPaths, QStringList{locale});
    }

    void clearRemovesEveryRecordAndReadsTheListAgain() {
        openWithChanges();
        fake_->setReply(1, success);
        // Record 1 is removed and record 2 refused; even so, both pending lists are cleared and
        // the title loses its mark.
        fake_->setReply(2, failure, "Error: record 2 is held.\r\n");
        w_->dialogs.answerMessage(QMessageBox::Yes);
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionClear_list->trigger();
        QCOMPARE(w_->dialogs.messages()[0].text, QString("Do you want to remove all records?"));
        QCOMPARE(w_->dialogs.messages()[0].icon, QMessageBox::Question);
        // The refusal is shown, not taken for a cleared list.
        QCOMPARE(w_->dialogs.messages()[1].icon, QMessageBox::Critical);
        // Clear sends a removal for each record number, then "q".
        QCOMPARE(fake_->commands(), QByteArray("#\n-1\n-2\nq\n#\n"));
        QVERIFY(w_->window->mAddedPaths.isEmpty());
        QVERIFY(w_->window->mRemovedPaths.isEmpty());
        QCOMPARE(w_->window->windowTitle(), title);
    }

    // With no list open, Clear asks its one question, starts no tool, drops the pending change and
    // leaves no file name.
    void clearWithNoListRestartsNothing() {
        w_->window->mAddedPaths << locale;
        w_->window->setWindowTitle(title + '*');
        w_->dialogs.answerMessage(QMessageBox::Yes);
        w_->window->ui.actionClear_list->trigger();
        QCOMPARE(w_->dialogs.messages().size(), 1);
        QVERIFY(fake_->runs().isEmpty());
        QVERIFY(w_->window->mAddedPaths.isEmpty());
        QCOMPARE(w_->window->windowTitle(), title);
        QVERIFY(w_->window->ui.lineEdit_2->text().isEmpty());
    }

    // Every command that would drop pending changes asks first, and goes on only when they were
    // saved or given up.
    void theSaveQuestion_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("goesOn");
        // Five commands with four answers each make twenty rows: Yes with a save that succeeds and
        // No go on, while Yes with a failed save and Cancel stop.
        for (const QString command : {"new", "open", "csv import", "csv export", "close"}) {
            const QByteArray name = command.toUtf8();
            QTest::newRow(name + ", yes") << command << int(QMessageBox::Yes) << false << true;
            QTest::newRow(name + ", yes, save fails")
                << command << int(QMessageBox::Yes) << true << false;
            QTest::newRow(name + ", no") << command << int(QMessageBox::No) << false << true;
            QTest::newRow(name + ", cancel")
                << command << int(QMessageBox::Cancel) << false << false;
        }
    }
    void theSaveQuestion() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, goesOn);
        openWithChanges();
        succeedAll(3);
        if (saveFails)
            fake_->setReply(1, failure);
        w_->dialogs.answerMessage(QMessageBox::StandardButton(answer));
        // After Yes the save runs and its outcome box needs an Ok of its own.
        if (answer == QMessageBox::Yes)
            w_->dialogs.answerMessage(QMessageBox::Ok); // the save's outcome
        // New and close ask for no file; the other commands open a file dialog once they go on,
        // which is answered with no file.
        const bool asksForAFile = command != "new" && command != "close";
        if (asksForAFile && goesOn)
            w_->dialogs.answerFiles({});
        icredit& window = *w_->window;
        if (command == "new")
            window.ui.actionNew->trigger();
        else if (command == "open")
            window.ui.actionOpen->trigger();
        else if (command == "csv import")
            window.ui.actionImport_from_file->trigger();
        else if (command == "csv export")
            window.ui.actionExport_to_file->trigger();
        else
            QCOMPARE(window.close(), goesOn);
        const dialogs::MessageRequest& question = w_->dialogs.messages().first();
        QCOMPARE(question.text, QString("Do you want to save changes?"));
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.title, title);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The question has no default button.
        QCOMPARE(question.defaultButton, QMessageBox::NoButton);
        if (!goesOn) {
            checkPendingKept();
            // A command that stops never opens its file dialog.
            QCOMPARE(w_->dialogs.fileRequests().size(), 0);
            return;
        }
        QVERIFY(window.mAddedPaths.isEmpty());
        QVERIFY(window.mRemovedPaths.isEmpty());
        QCOMPARE(w_->dialogs.fileRequests().size(), asksForAFile ? 1 : 0);
        if (command == "new")
            QVERIFY(window.ui.lineEdit_2->text().isEmpty());
    }

    // After each command the title's mark, the status line's state word and Save's enabling
    // tell the same.
    void theTitleTheStatusLineAndSaveAgree_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("modified");
        // Rows give the command and whether the window must be left marked as modified.
        QTest::newRow("mark") << "mark" << true;
        QTest::newRow("mark and unmark") << "unmark" << false;
        QTest::newRow("save") << "save" << false;
        QTest::newRow("save, refused") << "refused save" << true;
        QTest::newRow("save as") << "save as" << false;
        QTest::newRow("csv import") << "csv import" << true;
        QTest::newRow("clear list") << "clear list" << false;
        QTest::newRow("open, changes dropped") << "open" << false;
        QTest::newRow("new, changes dropped") << "new" << false;
    }
    void theTitleTheStatusLineAndSaveAgree() {
        QFETCH(QString, command);
        QFETCH(bool, modified);
        icredit& window = *w_->window;
        if (command == "mark" || command == "unmark") {
            showKey(window, "HKEY_CURRENT_USER", {"Control Panel", "International"});
            // A double-click on the Locale row marks the value; a second double-click unmarks it.
            emit window.ui.treeWidget_2->itemDoubleClicked(paneRow(window, "Locale"), 0);
            if (command == "unmark")
                emit window.ui.treeWidget_2->itemDoubleClicked(paneRow(window, "Locale"), 0);
        } else if (command == "csv import") {
            importLocale();
        } else {
            openWithChanges();
            succeedAll(3);
            if (command == "refused save")
                fake_->setReply(1, failure);
            if (command == "save" || command == "refused save") {
                w_->dialogs.answerMessage(QMessageBox::Ok);
                window.ui.actionSave->trigger();
            } else if (command == "save as") {
                w_->dialogs.answerFiles({"C:\\Lists\\copy.rdb"});
                window.ui.actionSave_as->trigger();
            } else if (command == "clear list") {
                w_->dialogs.answerMessage(QMessageBox::Yes);
                window.ui.actionClear_list->trigger();
            } else if (command == "open") {
                w_->dialogs.answerMessage(QMessageBox::No);
                w_->dialogs.answerFiles({listFile});
                window.ui.actionOpen->trigger();
            } else {
                w_->dialogs.answerMessage(QMessageBox::No);
                window.ui.actionNew->trigger();
            }
        }
        const QString status = window.ui.statusBar->currentMessage();
        QCOMPARE(window.windowTitle(), modified ? title + '*' : title);
        QVERIFY2(status.endsWith(modified ? "          Modified" : "          Not modified"),
                 qPrintable(status));
        QCOMPARE(window.ui.actionSave->isEnabled(), modified);
    }

    // Ctrl+S saves an imported list: under a name chosen in the save dialog.
    void ctrlSSavesAnImportedList() {
        icredit& window = *w_->window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        importLocale();
        w_->dialogs.answerFiles({});
        QTest::keySequence(&window, QKeySequence("Ctrl+S"));
        // The import already asked for the CSV file, so the save dialog is the second file
        // request.
        QCOMPARE(w_->dialogs.fileRequests().size(), 2);
        QCOMPARE(w_->dialogs.fileRequests()[1].caption, QString("Save File"));
    }

    void openShowsTheListOrTheReasonItFailed() {
        // A file that is not a registry list: the open fails with the format message and leaves no
        // file name.
        w_->pc.write('C', "Lists/files.fdb", "FILETSIL and more");
        w_->dialogs.answerFiles({"C:\\Lists\\files.fdb"});
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionOpen->trigger();
        QCOMPARE(w_->dialogs.fileRequests()[0].caption, QString("Open File"));
        QCOMPARE(w_->messageTexts(),
                 QStringList{"Invalid file format\nError while starting database initialization"});
        QVERIFY(w_->window->ui.lineEdit_2->text().isEmpty());

        w_->pc.write('C', "Lists/keys.rdb", listBytes.toStdString());
        fake_->setDump(twoRecords);
        // A name with forward slashes is shown with backslashes once the list is open.
        w_->dialogs.answerFiles({"C:/Lists/keys.rdb"});
        w_->window->ui.actionOpen->trigger();
        QCOMPARE(w_->window->ui.lineEdit_2->text(), listFile);
        QCOMPARE(w_->window->windowTitle(), title);
        QCOMPARE(w_->window->listedPaths().size(), 2);
    }

    void aCommandLineNameOfNoFileIsPassedOver() {
        // A command-line name of a file that does not exist starts no tool and shows no message.
        w_->window->openFile("C:\\Lists\\none.rdb");
        QVERIFY(fake_->runs().isEmpty());
        QVERIFY(w_->dialogs.messages().isEmpty());
        QVERIFY(w_->window->ui.lineEdit_2->text().isEmpty());
    }

private:
    std::unique_ptr<Window> w_;
    std::unique_ptr<ReplayTool> fake_;
};

TAVREL_GUI_TEST_MAIN(IcreditListsTest)
#include "icredit_lists_test.moc"
