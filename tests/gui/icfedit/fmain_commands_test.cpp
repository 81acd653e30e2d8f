// The list file commands against the real icfiles and card of a fresh PC: save, save as, the
// check of the files, the unsaved-changes questions, the card and the CSV file.
#include "editor_fixture.h"
#include "gui_test_main.h"

#include <QDir>
#include <QFile>

using namespace editor_test;

namespace {

// The list that every ListEditor opens; makeList writes it on the PC before the editor restarts.
const QString list = "C:\\t.fdb";

// An editor with a list of C:\t\one.txt and C:\t\two.txt open, showing C:\t.
struct ListEditor : Editor {
    ListEditor() {
        // Five files exist in C:\t but only one and two are in the list, which leaves three to
        // five free to mark.
        for (const char* name : {"one", "two", "three", "four", "five"})
            write(std::string("t/") + name + ".txt");
        makeList(list, {"C:\\t\\one.txt", "C:\\t\\two.txt"});
        restart();
        window->listFile = list;
        window->reopen();
        showDirectory(*window, "C:\\", {"t"});
    }
    // Each name is selected alone before watch or unwatch, so every mark is a change of its own,
    // made in the order given; the save sends the changes in that order.
    void mark(const QStringList& names, bool control) {
        for (const QString& name : names) {
            selectRows(*window, {name});
            control ? window->watch() : window->unwatch();
        }
    }
    QStringList messages() const {
        // Texts of all message boxes asked so far, in order.
        QStringList texts;
        for (const auto& request : dialogs.messages())
            texts << request.text;
        return texts;
    }
    // The entries of every box of missing entries shown so far.
    QStringList missingShown() const {
        QStringList entries;
        for (const auto& request : dialogs.filesLists())
            entries << request.entries;
        return entries;
    }
};

} // namespace

class FMainCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void saveSendsAdditionsInOrderAndRemovals() {
        ListEditor editor;
        // four and three are marked in that order and end up listed in that order; one and two are
        // unmarked and leave the list.
        editor.mark({"four.txt", "three.txt"}, true);
        editor.mark({"two.txt", "one.txt"}, false);
        // Queues the answer for the box that reports the result.
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->save();
        QCOMPARE(editor.messages(), QStringList{"Operation completed successfully"});
        QCOMPARE(listedFiles(list), (QStringList{"t\\four.txt", "t\\three.txt"}));
        // One progress dialog over the four changes, moved on by each addition sent.
        QCOMPARE(editor.dialogs.progressRequests().size(), 1);
        QCOMPARE(editor.dialogs.progressRequests()[0].maximum, 4);
        QCOMPARE(editor.dialogs.progressValues(), (QList<int>{1, 2}));
        QVERIFY(editor.window->pendingAdd.isEmpty());
        QVERIFY(editor.window->pendingRemove.isEmpty());
        // A saved list has no '*' in its title, and no dialog may have appeared that the test did
        // not expect.
        QVERIFY(!editor.window->windowTitle().endsWith('*'));
        QCOMPARE(editor.dialogs.unexpected(), QStringList());
    }

    void aFileMarkedMissingAndUncheckedIsRemovedOnce() {
        ListEditor editor;
        // two.txt is deleted on the host, so reopening reports it missing and queues its removal.
        QFile::remove(QString::fromStdString(editor.pc.host('C', "t/two.txt")));
        editor.window->reopen();
        QCOMPARE(editor.missingShown(), QStringList{"C:\\t\\two.txt"});
        QCOMPARE(editor.window->missingRecords.size(), 1);
        // The same record unchecked as well, as the list-editing dialog leaves it.
        const QString device = volumeRow(*editor.window, "C:\\")->text(0);
        editor.window->pendingRemove << "C:\\\\t\\two.txt";
        editor.window->removedRecords.insert("C:\\\\t\\two.txt", RecordKey(device, "t\\two.txt"));
        editor.dialogs.answerMessage(QMessageBox::Ok);
        // The record is queued both as missing and as unchecked, yet the save must still succeed
        // and leave only one.txt.
        editor.window->save();
        QCOMPARE(editor.messages(), QStringList{"Operation completed successfully"});
        QCOMPARE(listedFiles(list), QStringList{"t\\one.txt"});
    }

    void aRecordOfAVolumeThatIsGoneIsCheckedAsNA() {
        ListEditor editor;
        // A record whose device no volume row shows. The check prints it as N/A: followed by the
        // relative path and queues it for removal in that form.
        editor.window->fileList.records.insert(RecordKey("\\Device\\Gone", "x\\y.txt"),
                                               RecordInfo());
        editor.window->checkFiles();
        QCOMPARE(editor.missingShown(), QStringList{"N/A:x\\y.txt"});
        QVERIFY(editor.window->pendingRemove.contains("N/A:x\\y.txt"));
    }

    void aLongListIsCheckedInItsOrderAndPastRedirection() {
        ListEditor editor;
        editor.pc.write('C', "Windows/SysWOW64/only32.dll", "");
        const QString device = volumeRow(*editor.window, "C:\\")->text(0);
        auto& records = editor.window->fileList.records;
        // 3000 absent records, plus three that exist on the fresh PC.
        for (int i = 0; i < 3000; ++i)
            records.insert(RecordKey(device, QString("t\\gone%1.txt").arg(i)), RecordInfo());
        for (const char* present :
             {"t\\one.txt", "t\\five.txt", "Windows\\System32\\config\\SYSTEM"})
            records.insert(RecordKey(device, present), RecordInfo());
        // Seen by a 32-bit program through redirection, but not there with it switched off.
        records.insert(RecordKey(device, "Windows\\System32\\only32.dll"), RecordInfo());
        QStringList expected;
        for (auto record = records.cbegin(); record != records.cend(); ++record)
            if (record.key().second.contains("gone") || record.key().second.contains("only32"))
                expected << "C:\\" + record.key().second;
        // Cleared so that pendingRemove holds only what this check queues.
        editor.window->pendingRemove.clear();
        editor.window->checkFiles();
        QCOMPARE(editor.missingShown(), expected);
        QCOMPARE(editor.window->pendingRemove, expected);
    }

    void abortKeepsWhatWasNotSentAndClosingWithoutSavingWritesNothing() {
        ListEditor editor;
        editor.mark({"three.txt"}, true);
        editor.window->pendingAdd << "C:\\\\t\\no such file.txt"
                                  << "C:\\\\t\\four.txt";
        // three.txt is sent first and succeeds. The add of the absent file fails, and Abort stops
        // the save, so it and four.txt stay pending; only the critical box appears, with no result
        // box.
        editor.dialogs.answerMessage(QMessageBox::Abort);
        editor.window->save();
        QCOMPARE(editor.dialogs.messages().size(), 1);
        QCOMPARE(editor.dialogs.messages().first().icon, QMessageBox::Critical);
        QCOMPARE(editor.window->pendingAdd,
                 (QStringList{"C:\\\\t\\no such file.txt", "C:\\\\t\\four.txt"}));
        // No to the unsaved-changes question closes without saving. The list on disk still holds
        // only one and two, so the accepted add of three was never written.
        editor.dialogs.answerMessage(QMessageBox::No);
        QVERIFY(editor.window->close());
        editor.window.reset();
        QCOMPARE(listedFiles(list), (QStringList{"t\\one.txt", "t\\two.txt"}));
    }

    void ignoreGoesOnAndTheSaveEndsWithErrors() {
        ListEditor editor;
        editor.window->pendingAdd << "C:\\\\t\\no such file.txt"
                                  << "C:\\\\t\\four.txt";
        // Ignore on the failed add lets four.txt go through; the final box reports errors, and the
        // list on disk gains four.
        editor.dialogs.answerMessage(QMessageBox::Ignore);
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->save();
        QCOMPARE(editor.messages().last(), QString("Operation has ended with errors."));
        QCOMPARE(listedFiles(list), (QStringList{"t\\one.txt", "t\\two.txt", "t\\four.txt"}));
    }

    void aFailedSaveKeepsThePendingChanges() {
        Editor editor;
        for (const char* name : {"one", "three"})
            editor.write(std::string("t/") + name + ".txt");
        // Creates the lists folder that the list is kept in.
        editor.write("lists/note.txt");
        const QString folded = "C:\\lists\\t.fdb";
        makeList(folded, {"C:\\t\\one.txt"});
        editor.restart();
        FMain& window = *editor.window;
        window.listFile = folded;
        window.reopen();
        showDirectory(window, "C:\\", {"t"});
        selectRows(window, {"three.txt"});
        window.watch();
        selectRows(window, {"one.txt"});
        window.unwatch();
        const QString folder = QString::fromStdString(editor.pc.host('C', "lists"));
        // Moving the folder away makes writing the list fail.
        QVERIFY(QDir().rename(folder, folder + ".away"));
        // Two answers are queued: one for the critical box and one for the final result.
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.dialogs.answerMessage(QMessageBox::Ok);
        window.save();
        QCOMPARE(editor.dialogs.messages().size(), 2);
        QCOMPARE(editor.dialogs.messages().first().icon, QMessageBox::Critical);
        QCOMPARE(editor.dialogs.messages().last().text,
                 QString("Operation has ended with errors."));
        // The failed save keeps both changes pending, marked with '*' in the pane, the title and
        // the status bar, and keeps the list file name.
        QCOMPARE(window.pendingAdd, QStringList{"C:\\\\t\\three.txt"});
        QCOMPARE(window.pendingRemove, QStringList{"C:\\\\t\\one.txt"});
        QCOMPARE(paneRow(window, "three.txt")->text(0), QString("controlled*"));
        QCOMPARE(paneRow(window, "one.txt")->text(0), QString("uncontrolled*"));
        QVERIFY(window.windowTitle().endsWith('*'));
        QCOMPARE(window.statusBar()->currentMessage(),
                 QString("C:\\t\\          Number of records 1          Modified"));
        QCOMPARE(window.listFile, folded);

        // With the folder back, a second save writes the same changes.
        QVERIFY(QDir().rename(folder + ".away", folder));
        editor.dialogs.answerMessage(QMessageBox::Ok);
        window.save();
        QCOMPARE(editor.dialogs.messages().last().text,
                 QString("Operation completed successfully"));
        QCOMPARE(listedFiles(folded), QStringList{"t\\three.txt"});
        QVERIFY(!window.windowTitle().endsWith('*'));
        QCOMPARE(editor.dialogs.unexpected(), QStringList());
    }

    void unsavedChangesAreAskedAbout() {
        ListEditor editor;
        editor.mark({"three.txt"}, true);
        // Cancel on the question keeps the change and opens no file dialog.
        editor.dialogs.answerMessage(QMessageBox::Cancel);
        editor.window->open();
        QCOMPARE(editor.messages(), QStringList{"There are unsaved changes. Save before open?"});
        QCOMPARE(editor.window->pendingAdd.size(), 1);
        QVERIFY(editor.dialogs.fileRequests().isEmpty());

        // No discards the changes; the file dialog then answers nothing, so the open list stays.
        editor.dialogs.answerMessage(QMessageBox::No);
        editor.dialogs.answerFiles({});
        editor.window->open();
        QVERIFY(editor.window->pendingAdd.isEmpty());
        QCOMPARE(editor.window->listFile, list);
        QCOMPARE(editor.dialogs.unexpected(), QStringList());
    }

    void aCancelledSaveAsKeepsTheMarks() {
        Editor editor;
        editor.write("t/a.txt");
        editor.restart();
        showDirectory(*editor.window, "C:\\", {"t"});
        selectRows(*editor.window, {"a.txt"});
        editor.window->watch();
        // With no list named, Yes to the close question asks for a file name under the caption
        // Save File. Cancelling that dialog refuses the close and keeps the mark.
        editor.dialogs.answerMessage(QMessageBox::Yes);
        editor.dialogs.answerFiles({});
        QVERIFY(!editor.window->close());
        QCOMPARE(editor.window->pendingAdd, QStringList{"C:\\\\t\\a.txt"});
        QCOMPARE(editor.dialogs.fileRequests().size(), 1);
        QCOMPARE(editor.dialogs.fileRequests().first().caption, QString("Save File"));
    }

    void saveAsTheOpenListDeletesNothing() {
        ListEditor editor;
        editor.mark({"three.txt"}, true);
        // c:/T.FDB names the open list with a different case and slashes, so the save appends
        // three.txt and deletes nothing.
        editor.dialogs.answerFiles({"c:/T.FDB"});
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->saveAs();
        QCOMPARE(editor.messages(), QStringList{"Operation completed successfully"});
        QCOMPARE(listedFiles(list), (QStringList{"t\\one.txt", "t\\two.txt", "t\\three.txt"}));
    }

    void saveAsAnotherNameCopiesTheList() {
        ListEditor editor;
        editor.mark({"three.txt"}, true);
        // The new name gets the list plus the change, the old file is left as it was, and the
        // window switches to the copy.
        editor.dialogs.answerFiles({"C:\\copy.fdb"});
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->saveAs();
        QCOMPARE(listedFiles("C:\\copy.fdb"),
                 (QStringList{"t\\one.txt", "t\\two.txt", "t\\three.txt"}));
        QCOMPARE(listedFiles(list), (QStringList{"t\\one.txt", "t\\two.txt"}));
        QCOMPARE(editor.window->listFile, QString("C:\\copy.fdb"));
    }

    void exportAndImportThroughTheCard() {
        ListEditor editor;
        // The name is given with a forward slash; the boxes show it with backslashes.
        editor.window->listFile = "C:/t.fdb";
        editor.dialogs.answerMessage(QMessageBox::Yes);
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->exportFile();
        QCOMPARE(editor.messages(),
                 (QStringList{"Do you relly want export file \"C:\\t.fdb\" in ZURUZ?",
                              "File C:\\t.fdb was successfully exported"}));
        editor.window->newFile();
        QVERIFY(editor.window->listFile.isEmpty());
        // Import reads the list name back from the card; its case may differ, so it is compared in
        // lower case.
        editor.window->importFile();
        QCOMPARE(editor.window->listFile.toLower(), QString("c:\\t.fdb"));
        QCOMPARE(editor.window->fileList.records.size(), 2);
        QCOMPARE(editor.dialogs.unexpected(), QStringList());
    }

    void aNewListAsksAboutChangesInABoxWithoutIcon() {
        ListEditor editor;
        editor.mark({"three.txt"}, true);
        const QString listFile = editor.window->listFile;
        // Cancel leaves the open list in place.
        editor.dialogs.answerMessage(QMessageBox::Cancel);
        editor.window->newFile();
        const dialogs::MessageRequest asked = editor.dialogs.messages().last();
        QCOMPARE(asked.icon, QMessageBox::NoIcon);
        QCOMPARE(asked.title, QString("ZURUZ tool to manage IC for OS files"));
        QCOMPARE(asked.text, QString("The files list has been modified."));
        QCOMPARE(asked.informativeText, QString("Do you want to save your changes?"));
        QCOMPARE(asked.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(asked.defaultButton, QMessageBox::Save);
        QCOMPARE(editor.window->listFile, listFile);
    }

    void exportWithoutAListAsksForOne() {
        Editor editor;
        // The answer is for the box that asks for a list.
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->exportFile();
        QCOMPARE(editor.dialogs.messages().first().text,
                 QString("Select '*.fdb' file for export them to ZURUZ."));
    }

    void aCsvExportShowsMissingFilesWithSingleBackslashes() {
        ListEditor editor;
        QVERIFY(QFile::remove(QString::fromStdString(editor.pc.host('C', "t/two.txt"))));
        editor.dialogs.answerFiles({"C:\\files.csv"});
        editor.window->exportToFile();
        QCOMPARE(editor.missingShown(), QStringList{"C:\\t\\two.txt"});
        // An export changes no list: the box does not say that the entries will leave it.
        QCOMPARE(editor.dialogs.filesLists()[0].header,
                 QString("Next files was deleted from FS or are on unmounted volumes"));
        QVERIFY(!editor.dialogs.filesLists()[0].leaveAtSave);
    }

    void csvExportAndImport() {
        ListEditor editor;
        editor.mark({"three.txt"}, true);
        editor.mark({"one.txt"}, false);
        // With the question answered No, the CSV holds the list as saved: one.txt stays in it and
        // three.txt is absent.
        editor.dialogs.answerMessage(QMessageBox::No);
        editor.dialogs.answerFiles({"C:\\files.csv"});
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->exportToFile();
        QFile csv(QString::fromStdString(editor.pc.host('C', "files.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), QByteArray("ZURUZ Files\r\nC:\\t\\one.txt\r\nC:\\t\\two.txt\r\n"));
        QCOMPARE(editor.messages().last(), QString("Operation completed successfully."));

        editor.write("t/folder/inside.txt");
        // Lower-case header, a blank line, a folder, and an absent file with a second field. Only
        // four.txt is queued, the folder and gone.txt are shown as missing, and the editor is left
        // with no list file and marked modified.
        editor.write("in.csv", "zuruz files\r\nC:\\t\\four.txt\r\n\r\nC:\\t\\folder\r\n"
                               "C:\\t\\gone.txt;x\r\n");
        editor.dialogs.answerFiles({"C:\\in.csv"});
        editor.window->importFromFile();
        QCOMPARE(editor.window->pendingAdd, QStringList{"C:\\\\t\\four.txt"});
        QCOMPARE(editor.missingShown(), (QStringList{"C:\\t\\folder", "C:\\t\\gone.txt"}));
        QVERIFY(editor.window->listFile.isEmpty());
        QVERIFY(editor.window->windowTitle().endsWith('*'));
    }
};

TAVREL_GUI_TEST_MAIN(FMainCommandsTest)
#include "fmain_commands_test.moc"
