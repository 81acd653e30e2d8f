// The list's location in the card, against icregs -s and -g played by a script, and the check of
// an opened list against the registry.
#include "gui_test_main.h"
#include "replay_tool.h"
#include "window_fixture.h"

using namespace icredit_test;

namespace {

// The list that openList writes and opens; exports must name it in their -s run.
const QString listFile = "C:\\Lists\\keys.rdb";
const QString title = "ZURUZ IC management tool for registry";
// The path that oneRecord's single record lists as, once a list has been opened.
const QString zuruz = recordPath({"HKEY_LOCAL_MACHINE\\Software", "velmarion\\ZURUZ"});
const QByteArray oneRecord = listDump({"1;2;velmarion\\ZURUZ;"});

} // namespace

// Every slot gets a fresh Window and a ReplayTool scripted as icregs; both are dropped in cleanup,
// the tool before the window.
class IcreditDeviceTest : public QObject {
    Q_OBJECT

    void openList() {
        // The file is written onto the test PC's C drive before openFile, and the dump scripted
        // next supplies the records the open list shows.
        w_->pc.write('C', "Lists/keys.rdb", "REGISTRY and records");
        fake_->setDump(oneRecord);
        w_->window->openFile(listFile);
        QCOMPARE(w_->window->ui.lineEdit_2->text(), listFile);
    }
    // Drops every run whose first argument is -f, so only the one-shot -s and -g queries remain; a
    // run without arguments is kept, since value(0) gives an empty string.
    QList<QStringList> oneShotRuns() const {
        QList<QStringList> runs;
        for (const QStringList& run : fake_->runs())
            if (run.value(0) != "-f")
                runs << run;
        return runs;
    }

private slots:
    void init() {
        w_ = std::make_unique<Window>();
        fake_ = std::make_unique<ReplayTool>("icregs");
        w_->window->mRegistryList.setWaitLimit(10000);
    }
    void cleanup() {
        QVERIFY2(w_->dialogs.unexpected().isEmpty(),
                 qPrintable(w_->dialogs.unexpected().join('|')));
        fake_.reset();
        w_.reset();
    }

    // Each row gives whether a list is open, the answer to the confirmation, the error the card
    // returns for -s, and every box text in order.
    void exportStoresTheOpenListsLocation_data() {
        QTest::addColumn<bool>("listOpen");
        QTest::addColumn<int>("confirmation");
        QTest::addColumn<QByteArray>("cardError");
        QTest::addColumn<QStringList>("texts");
        const QString confirm = "Do you relly want export file \"C:\\Lists\\keys.rdb\" in ZURUZ?";
        QTest::newRow("stored") << true << int(QMessageBox::Yes) << QByteArray()
                                << QStringList{
                                       confirm,
                                       "File C:\\Lists\\keys.rdb was successfully exported."};
        QTest::newRow("the card refuses")
            << true << int(QMessageBox::Yes) << QByteArray("Error: access denied by the card.\r\n")
            << QStringList{confirm, "Error: access denied by the card.\r\n"};
        QTest::newRow("not confirmed")
            << true << int(QMessageBox::No) << QByteArray() << QStringList{confirm};
        QTest::newRow("no list open")
            << false << int(QMessageBox::NoButton) << QByteArray()
            << QStringList{"Select '*.rdb' file for export them to ZURUZ."};
    }
    void exportStoresTheOpenListsLocation() {
        QFETCH(bool, listOpen);
        QFETCH(int, confirmation);
        QFETCH(QByteArray, cardError);
        QFETCH(QStringList, texts);
        if (listOpen)
            openList();
        // The third argument is the exit status: 0 with the saved-location line on success, 1 when
        // an error is scripted.
        fake_->setOneShot(cardError.isEmpty() ? "File location saved in device.\r\n" : "",
                          cardError, cardError.isEmpty() ? 0 : 1);
        // Answers are queued in the order the boxes appear: the confirmation first, then an Ok for
        // the result box; with no list open only the single Ok for the hint box is needed.
        if (confirmation != QMessageBox::NoButton)
            w_->dialogs.answerMessage(QMessageBox::StandardButton(confirmation));
        if (texts.size() > 1 || !listOpen)
            w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionExport->trigger();
        QCOMPARE(w_->messageTexts(), texts);
        // -s runs only after Yes; its result box is Information on success and Critical when the
        // card refuses.
        const bool asked = confirmation == QMessageBox::Yes;
        const QList<QStringList> stored{{"-s", listFile}};
        QCOMPARE(oneShotRuns(), asked ? stored : QList<QStringList>());
        if (asked)
            QCOMPARE(w_->dialogs.messages().last().icon,
                     cardError.isEmpty() ? QMessageBox::Information : QMessageBox::Critical);
        // Exporting never marks the list changed, so the title gets no '*'.
        QCOMPARE(w_->window->windowTitle(), title);
    }

    // Pending changes are saved first, or the export stops: the card is not pointed at a list
    // that lacks what the administrator asked to save.
    void exportSavesFirst() {
        openList();
        w_->window->mAddedPaths << recordPath({"HKEY_CURRENT_USER", "Control Panel"});
        w_->window->setWindowTitle(title + '*');
        // The second scripted reply reports a failure, so the save started by the export fails.
        fake_->setReply(1, "Success: assigned key name.\r\n");
        fake_->setReply(2, "Failure: no record added.\r\n");
        // Yes to the save question, then Ok for the box reporting the failed save; the export
        // stops there, with two boxes and no -s run.
        w_->dialogs.answerMessage(QMessageBox::Yes);
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionExport->trigger();
        QCOMPARE(w_->dialogs.messages()[0].title, QString("Warning"));
        QCOMPARE(w_->dialogs.messages()[0].text, QString("Do you want to save changes?"));
        QCOMPARE(w_->dialogs.messages().size(), 2);
        QVERIFY(oneShotRuns().isEmpty());
        QCOMPARE(w_->window->windowTitle(), title + '*');
    }

    // Each row gives the location the card returns for -g, the card's error, whether that file
    // exists, the answer to the create question and the list expected to be open afterwards.
    void importOpensTheListTheCardNames_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("cardError");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("create");
        QTest::addColumn<QString>("opened");
        QTest::newRow("an existing list") << QByteArray("C:\\Lists\\keys.rdb\r\n") << QByteArray()
                                          << true << int(QMessageBox::NoButton) << listFile;
        QTest::newRow("a missing list, created")
            << QByteArray("C:\\Lists\\new.rdb\r\n") << QByteArray() << false
            << int(QMessageBox::Yes) << "C:\\Lists\\new.rdb";
        QTest::newRow("a missing list, not created")
            << QByteArray("C:\\Lists\\new.rdb\r\n") << QByteArray() << false << int(QMessageBox::No)
            << QString();
        QTest::newRow("the card refuses")
            << QByteArray() << QByteArray("Error: no location stored.\r\n") << false
            << int(QMessageBox::NoButton) << QString();
    }
    void importOpensTheListTheCardNames() {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, cardError);
        QFETCH(bool, fileExists);
        QFETCH(int, create);
        QFETCH(QString, opened);
        w_->pc.write('C', "Lists/other.rdb", "REGISTRY open before");
        fake_->setDump(oneRecord);
        // Another list is opened first, so a refused or declined import must leave no list open at
        // all, not the earlier one.
        w_->window->openFile("C:\\Lists\\other.rdb");
        // Only the existing-list row writes keys.rdb; new.rdb is never written, so naming it
        // raises the create question.
        if (fileExists)
            w_->pc.write('C', "Lists/keys.rdb", "REGISTRY and records");
        // The location ends in CRLF while the opened name has none, so the line end is dropped
        // before the file is opened.
        fake_->setOneShot(location, cardError, cardError.isEmpty() ? 0 : 1);
        if (create != QMessageBox::NoButton)
            w_->dialogs.answerMessage(QMessageBox::StandardButton(create));
        if (!cardError.isEmpty())
            w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionImport->trigger();
        const QList<QStringList> read{{"-g"}};
        // Every row makes exactly one -g run, even when the card refuses.
        QCOMPARE(oneShotRuns(), read);
        if (create != QMessageBox::NoButton)
            QCOMPARE(w_->dialogs.messages()[0].text,
                     QString("File 'C:\\Lists\\new.rdb' doesn't exist. Create?"));
        if (!cardError.isEmpty())
            QCOMPARE(w_->messageTexts(), QStringList{QString::fromUtf8(cardError)});
        QCOMPARE(w_->window->ui.lineEdit_2->text(), opened);
        QCOMPARE(w_->window->mRegistryList.mFileName, opened);
        // The dump always holds the single record, so any list that ends up open, even a newly
        // created one, shows just that path.
        QCOMPARE(w_->window->listedPaths(), opened.isEmpty() ? QStringList() : QStringList{zuruz});
        QCOMPARE(w_->window->windowTitle(), title);
    }

    void importWithChangesPending_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("goesOn");
        // Cancel stops the import, and a failed save stops it too; only No goes on and discards
        // the pending changes.
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("yes, the save fails") << int(QMessageBox::Yes) << true << false;
        QTest::newRow("no") << int(QMessageBox::No) << false << true;
    }
    void importWithChangesPending() {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, goesOn);
        openList();
        const QString added = recordPath({"HKEY_CURRENT_USER", "Control Panel"});
        w_->window->mAddedPaths << added;
        w_->window->setWindowTitle(title + '*');
        fake_->setReply(1, "Success: assigned key name.\r\n");
        fake_->setReply(2, "Failure: no record added.\r\n");
        // The card names the list already open, so going on reopens it and drops the pending added
        // path along with the '*'.
        fake_->setOneShot("C:\\Lists\\keys.rdb\r\n", "", 0);
        w_->dialogs.answerMessage(QMessageBox::StandardButton(answer));
        if (saveFails)
            w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionImport->trigger();
        QCOMPARE(w_->dialogs.messages()[0].text,
                 QString("There are unsaved changes. Save before import?"));
        QCOMPARE(oneShotRuns().size(), goesOn ? 1 : 0);
        QCOMPARE(w_->window->mAddedPaths, goesOn ? QStringList() : QStringList{added});
        QCOMPARE(w_->window->windowTitle(), goesOn ? title : title + '*');
    }

    // Entries gone from the registry are shown once and queued under the records' own paths, so
    // that the next save removes them and the next check finds nothing missing.
    void missingEntriesAreQueuedUnderTheirOwnPaths() {
        // Five records, with records 4 and 5 assigned hive files by the second dump argument;
        // record 1 is the only one expected to exist.
        w_->pc.write('C', "Lists/keys.rdb", "REGISTRY and records");
        const QStringList records{"1;2;velmarion\\ZURUZ;", "2;2;velmarion\\gone;",
                                  "3;4; Control Panel\\Desktop;Gone", "4;3;Control Panel;Gone",
                                  "5;5;Software;"};
        fake_->setDump(
            listDump(records, {"4;1;Users\\Administrator\\ntuser.dat\\", "5;1;Hives\\none.dat"}));
        // One scripted reply for each of the four removals the save will send.
        fake_->setReply(1, "Success: record removed.\r\n");
        fake_->setReply(2, "Success: record removed.\r\n");
        fake_->setReply(3, "Success: record removed.\r\n");
        fake_->setReply(4, "Success: record removed.\r\n");
        w_->window->openFile(listFile);
        // Opening the list runs the check once, which gives exactly one box of missing entries.
        QCOMPARE(w_->dialogs.filesLists().size(), 1);
        const QStringList shown = w_->dialogs.filesLists()[0].entries;
        QVERIFY(w_->dialogs.filesLists()[0].leaveAtSave);
        QCOMPARE(shown.size(), 4);
        QVERIFY(shown.contains("HKEY_LOCAL_MACHINE\\Software\\velmarion\\gone\\"));
        // A record whose file is the current user's hive is shown under HKEY_CURRENT_USER; an
        // entry with a value ends in the value name, a key without one ends in a separator.
        QVERIFY(shown.contains("HKEY_CURRENT_USER\\Control Panel\\Gone"));
        // Named by the current user's hive file, with a blank before the key.
        QVERIFY(shown.contains("HKEY_CURRENT_USER\\Control Panel\\Desktop\\Gone"));
        // A hive file other than the user's is shown by its full path, here C:\Hives\none.dat
        // followed by the key.
        QVERIFY(shown.contains("C:\\Hives\\none.dat\\Software\\"));
        QCOMPARE(w_->window->windowTitle(), title + '*');
        // Four removals are queued, each under a key of mRecords, that is, the record's own path
        // rather than the shown text.
        QCOMPARE(w_->window->mRemovedPaths.size(), 4);
        for (const QString& path : w_->window->mRemovedPaths)
            QVERIFY2(w_->window->mRegistryList.mRecords.contains(path), qPrintable(path));

        // After the save the card holds only the first record, so the next open has nothing
        // missing.
        fake_->setDump(listDump({"1;2;velmarion\\ZURUZ;"}));
        w_->dialogs.answerMessage(QMessageBox::Ok);
        w_->window->ui.actionSave->trigger();
        QCOMPARE(w_->messageTexts(), QStringList{"Operation completed successfully."});
        QVERIFY(fake_->commands().startsWith("#\n"));
        // One removal command for each missing record number, 2 to 5; record 1 still exists and
        // gets none.
        for (const QByteArray removal : {"-2\n", "-3\n", "-4\n", "-5\n"})
            QVERIFY2(fake_->commands().contains(removal), fake_->commands().constData());
        QCOMPARE(w_->window->windowTitle(), title);

        // Reopening through the Open action: filesLists stays at one, so no new box appears, the
        // title has no '*' and nothing is queued.
        w_->dialogs.answerFiles({listFile});
        w_->window->ui.actionOpen->trigger();
        QCOMPARE(w_->dialogs.filesLists().size(), 1);
        QCOMPARE(w_->window->windowTitle(), title);
        QVERIFY(w_->window->mRemovedPaths.isEmpty());
    }

private:
    std::unique_ptr<Window> w_;
    std::unique_ptr<ReplayTool> fake_;
};

TAVREL_GUI_TEST_MAIN(IcreditDeviceTest)
#include "icredit_device_test.moc"
