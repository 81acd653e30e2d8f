/*
 * Checks how FileList handles its icfiles child using FakeIcfiles. The fake is scripted per test
 * with a dump, numbered replies, early output or a one-shot answer, and it records each run's
 * arguments and the command bytes the list sends. Opening a list runs "-f <list> -" and a load
 * sends "#" for the dump; addFile sends "+path", removeRecord sends "-number", and
 * setLocationInDevice and locationInDevice run "-s" and "-g". Replies are judged by a success word
 * in English or Russian. Failures gather in errors until the caller clears them, and init and
 * cleanup give each test its own PC and fake.
 */
#include "fake_icfiles.h"
#include "file_list.h"
#include "gui_test_main.h"

#include <QTextCodec>

#include <win32_testing.hpp>

namespace {

// Takes the text by value, so replace changes the copy; every "\n" becomes the "\r\n" line end
// that the dump parser requires.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// The dump of a list with a record on each default drive (C: NTFS, D: FAT32), one on an EXT3
// volume that is not mounted here, a quoted path, and two records of one file.
const QByteArray mixedDump = crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                                  "1;FAT32;CP866;0000000062A41F3C;D:\\;1\n"
                                  "2;NTFS;N/A;3c5e1a2b7d9f0468;C:\\;3\n"
                                  "3;EXT3;UTF8;1122334455667788;N/A;1\n"
                                  "\n"
                                  "FileNo;VolNo;Filename\n"
                                  "0;1;\"data;1.txt\"\n"
                                  "1;2;Windows\\notepad.exe\n"
                                  "2;2;Windows\\notepad.exe\n"
                                  "3;3;etc\\fstab\n"
                                  "4;9;lost.txt\n"
                                  "\n");

// Both section headers with no rows, each section closed by a blank line.
const QByteArray emptyDump = crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                                  "\n"
                                  "FileNo;VolNo;Filename\n"
                                  "\n");

// Device names that the test PC gives C: and D:. Mounted records are keyed by these, not by the
// drive letters in the dump's Device column.
const QString c = QStringLiteral("\\Device\\HarddiskVolume1");
const QString d = QStringLiteral("\\Device\\HarddiskVolume2");

} // namespace

class FileListTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        pc_ = std::make_unique<win32::TemporaryPc>();
        fake_ = std::make_unique<FakeIcfiles>();
    }
    // The fake goes before the PC it runs on.
    void cleanup() {
        fake_.reset();
        pc_.reset();
    }

    void theHeaderDecidesWhetherAListFileOpens_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("errors");
        // The header is the first eight bytes, compared regardless of case. Fewer than eight gives
        // a read error, and any other eight give a format error. The last row uses the size
        // constructor so its nul byte is kept; a plain char pointer would end there.
        QTest::newRow("list") << QByteArray("FILETSIL\1\0\0\0") << QStringList();
        QTest::newRow("mixed case") << QByteArray("FileTsiL....") << QStringList();
        QTest::newRow("short") << QByteArray("FILET") << QStringList{"Error read file"};
        QTest::newRow("registry list")
            << QByteArray("REGISTRY....") << QStringList{"Invalid file format"};
        QTest::newRow("nul inside")
            << QByteArray("FILE\0SIL", 8) << QStringList{"Invalid file format"};
    }
    void theHeaderDecidesWhetherAListFileOpens() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, errors);
        pc_->write('C', "Lists/a.fdb", content.toStdString());
        FileList list;
        QCOMPARE(list.openList("C:\\Lists\\a.fdb"), errors.isEmpty() ? 0 : -1);
        QCOMPARE(list.errors, errors);
        list.close();
        // Only an accepted header starts icfiles, so a rejected file leaves the fake with no run.
        QCOMPARE(fake_->runs().size(), errors.isEmpty() ? 1 : 0);
    }

    void aMissingListOpensWithSlashesTurnedToBackslashes() {
        FileList list;
        // A list that does not exist yet still opens. Its path reaches icfiles with backslashes,
        // followed by a final "-" argument.
        QCOMPARE(list.openList("C:/Lists/new.fdb"), 0);
        list.close();
        QCOMPARE(fake_->runs(), QList<QStringList>{QStringList({"-f", "C:\\Lists\\new.fdb", "-"})});
    }

    void aCyrillicListNameReachesIcfilesInTheAnsiCodePage() {
        const QString name = QString::fromUtf8("C:\\Списки\\новый.fdb");
        FileList list;
        QCOMPARE(list.openList(name), 0);
        list.close();
        list.setLocationInDevice(name);
        // The fake hands the arguments back as text, so the name must survive its trip through the
        // ANSI code page, for both -f and -s.
        QCOMPARE(fake_->runs(), (QList<QStringList>{{"-f", name, "-"}, {"-s", name}}));
    }

    void theDumpPlacesMountedAndUnmountedRecords() {
        fake_->setDump(mixedDump);
        FileList list;
        list.load("C:\\a.fdb");
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        // The load sends one "#" line to ask for the dump.
        QCOMPARE(fake_->commands(), QByteArray("#\n"));

        QCOMPARE(list.records.size(), 3);
        QCOMPARE(list.records.value({d, "data;1.txt"}).fsKind, int(FsFat32));
        QCOMPARE(list.records.value({d, "data;1.txt"}).number, 0u);
        QCOMPARE(list.records.value({c, "Windows\\notepad.exe"}).fsKind, int(FsNtfs));
        // Records 1 and 2 are the same file: records holds one entry for it, while recordNumbers
        // returns both numbers, the later first. A path with no record gives an empty list.
        QCOMPARE(list.recordNumbers(c, "Windows\\notepad.exe"), (QList<quint32>{2, 1}));
        QCOMPARE(list.recordNumbers(c, "nothing"), QList<quint32>());

        // Volume 3 has no device (N/A), so its record is kept under its serial. Record 4 names
        // volume 9, which the volume table lacks, so it is keyed by an empty serial with FsFat as
        // its kind. Unmounted records cannot be found through recordNumbers.
        QCOMPARE(list.unmountedRecords.size(), 2);
        const RecordInfo ext3 = list.unmountedRecords.value({"1122334455667788", "etc\\fstab"});
        QCOMPARE(ext3.number, 3u);
        QCOMPARE(ext3.fsKind, int(FsExt3));
        const RecordInfo lost = list.unmountedRecords.value({"", "lost.txt"});
        QCOMPARE(lost.number, 4u);
        QCOMPARE(lost.fsKind, int(FsFat));
        QVERIFY(list.recordNumbers("1122334455667788", "etc\\fstab").isEmpty());

        // charsets keeps serials as the dump prints them, case included, and also holds the volume
        // header row itself.
        QCOMPARE(list.charsets.value("0000000062A41F3C"), QString("CP866"));
        QCOMPARE(list.charsets.value("3c5e1a2b7d9f0468"), QString("N/A"));
        QCOMPARE(list.charsets.value("FS serial number"), QString("FS Codepage"));
    }

    void anEmptyListGivesEmptyMapsAndNoError() {
        fake_->setDump(emptyDump);
        FileList list;
        list.load("C:\\a.fdb");
        QVERIFY(list.errors.isEmpty());
        QVERIFY(list.records.isEmpty());
        QVERIFY(list.unmountedRecords.isEmpty());
        // Even with no volumes, charsets holds the header row's pair.
        QCOMPARE(list.charsets, (QMap<QString, QString>{{"FS serial number", "FS Codepage"}}));
    }

    void aDumpWithLineFeedsOnlyIsInvalidOutput() {
        // Only CRLF line ends are accepted; the same dump with bare LF is refused as a whole.
        fake_->setDump(QByteArray(emptyDump).replace("\r", ""));
        FileList list;
        list.load("C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{"Invalid output"});
        QVERIFY(list.records.isEmpty());
    }

    void theProgressCountsTheFileLines() {
        fake_->setDump(mixedDump);
        FileList list;
        QList<QPair<int, int>> told;
        list.progress = [&told](int value, int maximum) { told.append({value, maximum}); };
        list.load("C:\\a.fdb");
        // Exactly two reports: one at the start with no maximum, then one covering the file
        // section of mixedDump. No per-line calls are expected.
        QCOMPARE(told, (QList<QPair<int, int>>{{0, 0}, {6, 7}}));
    }

    void theRepliesDecideAddsAndRemovals_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<QStringList>("addErrors");
        QTest::addColumn<QStringList>("removeErrors");
        // A reply starting with the success word, in English or in Russian from code page 1251 and
        // in any case, is a success. A failure with no error text adds an empty string, and error
        // text is added verbatim with its CRLF. A warning beside a success is an error for an add
        // but not for a removal.
        QTest::newRow("success") << QByteArray("Success: record added.\r\n") << QByteArray()
                                 << QStringList() << QStringList();
        QTest::newRow("russian success")
            << QTextCodec::codecForName("windows-1251")->fromUnicode("Успех: запись добавлена.\r\n")
            << QByteArray() << QStringList() << QStringList();
        QTest::newRow("upper-case russian")
            << QTextCodec::codecForName("windows-1251")->fromUnicode("УСПЕХ\r\n") << QByteArray()
            << QStringList() << QStringList();
        QTest::newRow("failure") << QByteArray("Failure: no record added.\r\n") << QByteArray()
                                 << QStringList{""} << QStringList{""};
        QTest::newRow("failure with error")
            << QByteArray("Failure: no record added.\r\n") << QByteArray("Error: no file.\r\n")
            << QStringList{"Error: no file.\r\n"} << QStringList{"Error: no file.\r\n"};
        QTest::newRow("success with warning")
            << QByteArray("Success: record added.\r\n") << QByteArray("Warning: offline.\r\n")
            << QStringList{"Warning: offline.\r\n"} << QStringList();
    }
    void theRepliesDecideAddsAndRemovals() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, errorText);
        QFETCH(QStringList, addErrors);
        QFETCH(QStringList, removeErrors);
        // The same reply is scripted for the first and the second command, that is, the add and
        // the removal.
        fake_->setReply(1, reply, errorText);
        fake_->setReply(2, reply, errorText);
        FileList list;
        list.setWaitLimit(waitForSilence);
        list.addFile("C:\\\\Windows\\x.exe", "C:\\a.fdb");
        QCOMPARE(list.errors, addErrors);
        list.removeRecord(7, "C:\\a.fdb");
        QCOMPARE(list.errors, removeErrors);
        // Commands go out with the path exactly as given, one per line.
        QCOMPARE(fake_->commands(), QByteArray("+C:\\\\Windows\\x.exe\n-7\n"));
    }

    // A reply without its line end is never judged: the child that stopped in the middle of it is
    // ended, and the list is not written.
    void aReplyCutShortIsNotJudged() {
        fake_->setReply(1, "Success: rec");
        FileList list;
        list.setWaitLimit(waitForSilence);
        list.addFile("C:\\x", "C:\\a.fdb");
        // 2000 ms is shown as 2 s. After the cut, the child counts as unusable: the removal gets
        // the internal error and finish refuses to write.
        QCOMPARE(list.errors, QStringList{"icfiles did not answer within 2 s"});
        list.errors.clear();
        list.removeRecord(7, "C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{"Internal error. Restart application"});
        QVERIFY(!list.finish());
    }

    void aChildThatEndsWithoutAWordIsTold() {
        // The child exits at its first command without output; no load came first, so the removal
        // itself starts it.
        fake_->setReply(1, "", "", true);
        FileList list;
        list.removeRecord(7, "C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{"icfiles ended without answering"});
    }

    void oldErrorTextOfTheDumpFailsNoLaterAdd() {
        // Error text printed during the dump must neither fail the load nor count against the add
        // that follows.
        fake_->setDump(mixedDump, "Warning: volume 3 is not mounted.\r\n");
        fake_->setReply(1, "Success: record added.\r\n");
        FileList list;
        list.load("C:\\a.fdb");
        QVERIFY(list.errors.isEmpty());
        list.addFile("C:\\x.exe", "C:\\a.fdb");
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
    }

    void cyrillicCommandsGoOutAsCp866AndRepliesComeInTheAnsiCodePage() {
        fake_->setReply(
            1, "Failure: no record added.\r\n",
            QTextCodec::codecForName("windows-1251")->fromUnicode("Ошибка: нет файла.\r\n"));
        FileList list;
        list.addFile(QString::fromUtf8("C:\\Документы\\файл.txt"), "C:\\a.fdb");
        // The add's path goes out in CP866, and the error text comes back decoded from the PC's
        // ANSI code page, 1251 here.
        QCOMPARE(fake_->commands(),
                 "+" + QTextCodec::codecForName("IBM866")->fromUnicode("C:\\Документы\\файл.txt") +
                     "\n");
        QCOMPARE(list.errors, QStringList{QString::fromUtf8("Ошибка: нет файла.\r\n")});
    }

    void beforeVistaTheChildsTextIsCp866() {
        // Windows 5.1 is set on the PC; from then on the child's error text is read as CP866.
        pc_->config().os.major = 5;
        pc_->config().os.minor = 1;
        pc_->apply();
        fake_->setReply(1, "Failure\r\n",
                        QTextCodec::codecForName("IBM866")->fromUnicode("Ошибка: нет файла.\r\n"));
        FileList list;
        list.addFile("C:\\x", "C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{QString::fromUtf8("Ошибка: нет файла.\r\n")});
    }

    void outputBeforeAnyCommandRefusesTheChild() {
        fake_->setEarlyOutput("Error: bad list.\r\n");
        fake_->setReply(1, "Success: record added.\r\n");
        FileList list;
        list.addFile("C:\\x", "C:\\a.fdb");
        // The child may or may not have spoken when the start was confirmed; either way no add
        // may count as a success on a child that spoke first.
        QVERIFY(!list.errors.isEmpty());
    }

    void aChildThatEndsIsReportedUntilTheNextLoad() {
        fake_->setDump(emptyDump);
        // The child prints an error and exits on its first command.
        fake_->setReply(1, "", "Error: out of memory.\r\n", true);
        FileList list;
        list.load("C:\\a.fdb");
        list.addFile("C:\\x", "C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{"Error: out of memory.\r\n"});
        // The callers show the errors and clear them after each operation.
        list.errors.clear();
        // Until a new load, every command fails with the internal error and no child is started.
        // That leaves two runs in total: the first load and the reload.
        list.removeRecord(1, "C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{"Internal error. Restart application"});
        list.errors.clear();
        list.addFile("C:\\x", "C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{"Internal error. Restart application"});
        list.load("C:\\a.fdb");
        QVERIFY(list.errors.isEmpty());
        QCOMPARE(fake_->runs().size(), 2);
    }

    void aDumpThatStopsKeepsWhatCameAndTheNextAddOpensAnew() {
        // The dump stops after the volume section, and what did arrive is reported as the error
        // text.
        fake_->setDump(crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n\n"));
        fake_->setReply(1, "Success: record added.\r\n");
        FileList list;
        list.setWaitLimit(waitForSilence);
        list.load("C:\\a.fdb");
        QCOMPARE(list.errors.size(), 1);
        QVERIFY(list.errors[0].startsWith("VolNo;FS Type"));
        QVERIFY(list.records.isEmpty());
        // The add names another list, so the new child is started with that list as its -f
        // argument.
        list.addFile("C:\\x", "C:\\b.fdb");
        QVERIFY(list.errors.isEmpty());
        QCOMPARE(fake_->runs().size(), 2);
        QCOMPARE(fake_->runs()[1][1], QString("C:\\b.fdb"));
    }

    void aChildThatDiesDuringTheDumpLeavesItsErrorText() {
        fake_->setDump("VolNo;FS", "Error: can't read list.\r\n", true);
        FileList list;
        list.setWaitLimit(waitForSilence);
        list.load("C:\\a.fdb");
        // The error text comes first, followed by the partial dump output.
        QCOMPARE(list.errors, QStringList{"Error: can't read list.\r\nVolNo;FS"});
    }

    void aDumpThatNeverComesIsTold_data() {
        QTest::addColumn<bool>("exits");
        QTest::addColumn<QString>("error");
        // A child that exits and one that stays silent but alive give different errors.
        QTest::newRow("ends") << true << "icfiles ended without answering";
        QTest::newRow("hangs") << false << "icfiles did not answer within 2 s";
    }
    void aDumpThatNeverComesIsTold() {
        QFETCH(bool, exits);
        QFETCH(QString, error);
        fake_->setDump("", "", exits);
        FileList list;
        list.setWaitLimit(waitForSilence);
        list.load("C:\\a.fdb");
        QCOMPARE(list.errors, QStringList{error});
    }

    void storingTheLocationNeedsTheToolsOwnWord_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("errors");
        // Success needs the tool's own word in the output and exit code 0. With a non-zero code,
        // the trimmed word itself becomes the error. Error text counts as the error, and with
        // neither text nor output the child is said to have ended without answering.
        QTest::newRow("saved") << QByteArray("File location saved in device.\r\n") << QByteArray()
                               << 0 << QStringList();
        QTest::newRow("saved in russian")
            << QTextCodec::codecForName("windows-1251")
                   ->fromUnicode("Расположение файла сохранено в устройстве.\r\n")
            << QByteArray() << 0 << QStringList();
        QTest::newRow("card error") << QByteArray() << QByteArray("Error: device busy.\r\n") << 1
                                    << QStringList{"Error: device busy.\r\n"};
        QTest::newRow("silent failure")
            << QByteArray() << QByteArray() << 2 << QStringList{"icfiles ended without answering"};
        QTest::newRow("word but exit code")
            << QByteArray("File location saved in device.\r\n") << QByteArray() << 1
            << QStringList{"File location saved in device."};
    }
    void storingTheLocationNeedsTheToolsOwnWord() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errorText);
        QFETCH(int, exitCode);
        QFETCH(QStringList, errors);
        fake_->setOneShot(output, errorText, exitCode);
        FileList list;
        list.setLocationInDevice("C:/Lists/a.fdb");
        QCOMPARE(list.errors, errors);
        // Unlike openList, the -s argument keeps its forward slashes as given.
        QCOMPARE(fake_->runs(), QList<QStringList>{QStringList({"-s", "C:/Lists/a.fdb"})});
    }

    void theLocationInTheCardIsTheTrimmedOutput() {
        // The spaces and the CRLF around the path are trimmed.
        fake_->setOneShot("  C:\\Lists\\a.fdb\r\n", "", 0);
        FileList list;
        QCOMPARE(list.locationInDevice(), QString("C:\\Lists\\a.fdb"));
        QVERIFY(list.errors.isEmpty());
        QCOMPARE(fake_->runs(), QList<QStringList>{QStringList({"-g"})});
    }

    void noBatchFileMeansUnableToStart() {
        // With the fake gone and PATH pointing nowhere, no batch file can be found; PATH is
        // restored at the end.
        fake_.reset();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        FileList list;
        QCOMPARE(list.locationInDevice(), QString());
        QCOMPARE(list.errors, QStringList{"Unable to start"});
        list.errors.clear();
        list.load("C:\\a.fdb");
        // load reports the start failure and then that initialization did not start.
        QCOMPARE(list.errors,
                 (QStringList{"Unable to start", "Error while starting database initialization"}));
        qputenv("PATH", path);
    }

private:
    // Long enough for a shell to answer, short enough for a test that must see the silence.
    static constexpr int waitForSilence = 2000;
    // Created fresh in init and released in cleanup.
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<FakeIcfiles> fake_;
};

TAVREL_GUI_TEST_MAIN(FileListTest)
#include "file_list_test.moc"
