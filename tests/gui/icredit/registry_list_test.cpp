/*
 * Tests RegistryList against a ReplayTool registered under the name icregs. The tool answers with
 * a scripted dump, per-command replies and error texts, and it records every run's arguments and
 * every command byte it receives. init builds a fresh temporary PC and tool for each slot, and
 * cleanup destroys them again. Each slot scripts the tool, calls load to open a session, and then
 * checks additions, removals, the reply rule, code pages, duplicate volume serials or the location
 * stored in the device against mRecords, mErrors and the exact command text. Commands are written
 * ahead of their replies, so several slots check how replies and reasons are matched inside that
 * window.
 */
#include "gui_test_main.h"
#include "registry_list.h"
#include "replay_tool.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

#include <call_record.hpp>
#include <win32_testing.hpp>
#include <windows.h>

#include <memory>

namespace {

// The tool's output uses CRLF line ends, so the literals' LF ends are widened: "a\nb" becomes
// "a\r\nb".
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// Joins the root, the key and an optional value name with NUL, the same key form that mRecords
// uses.
QString path(const QStringList& parts) {
    return parts.join(QChar(0));
}

// Encodes text as windows-1251, the code page in which theReplyRule expects the default PC's
// replies to be decoded.
QByteArray cp1251(const QString& text) {
    return QTextCodec::codecForName("windows-1251")->fromUnicode(text);
}

// A list on the default PC (C: NTFS holds Windows, D: FAT32): one record in each of the running
// system's hives, two records of one key of a hive file on D:.
const QByteArray fullDump = crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                                 "1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;3\n"
                                 "2;FAT32;N/A;0000000062A41F3C;D:\\;1\n"
                                 "\n"
                                 "FileNo;VolNo;Filename\n"
                                 "1;1;Windows\\System32\\config\\SYSTEM\n"
                                 "2;1;Windows\\System32\\config\\SOFTWARE\n"
                                 "3;1;Users\\Administrator\\NTUSER.DAT\n"
                                 "4;2;hives\\user.dat\n"
                                 "\n"
                                 "RecNo;FileNo;Registry key name;Registry value name\n"
                                 "1;1;ControlSet001\\Services\\tavrel;Start\n"
                                 "2;2;velmarion\\ZURUZ;\n"
                                 "3;3;Control Panel\\Desktop;Wallpaper\n"
                                 "4;4;Software\\x;\n"
                                 "9;4;Software\\x;\n"
                                 "\n");

const QString hiveKey = path({"D:\\hives\\user.dat", "Software\\x"});
// Slots that do not write this file leave it absent, so load runs the tool without any header
// check.
const QString listFile = QStringLiteral("C:\\Lists\\keys.rdb");
// A reply the reply rule accepts: it starts with Success and ends with a line end.
const QByteArray success = "Success: done.\r\n";

} // namespace

class RegistryListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RegistryList> newList(int waitLimit = 20000) {
        // The default wait limit outlasts the scripted replies, while slots with a silent tool
        // lower it to 1500 so that they end quickly.
        auto list = std::make_unique<RegistryList>();
        list->setWaitLimit(waitLimit);
        return list;
    }
    // Scripts replies 1 through replies as successes. Reply numbers count the command lines sent
    // after "#", so an addition of key plus value uses two of them, one for the k line and one for
    // the + line.
    void succeedAll(int replies) {
        for (int n = 1; n <= replies; ++n)
            fake_->setReply(n, success);
    }

private slots:
    // Each slot gets a new PC and tool, so scripts, run logs and drive changes never carry over
    // between slots.
    void init() {
        pc_ = std::make_unique<win32::TemporaryPc>();
        fake_ = std::make_unique<ReplayTool>(QStringLiteral("icregs"));
    }
    void cleanup() {
        // The tool is released first, while the PC it was registered on still exists.
        fake_.reset();
        pc_.reset();
    }

    void loadFillsTheMapsUnderTheirPlaces() {
        fake_->setDump(fullDump);
        auto list = newList();
        QVERIFY(!list->mDuplicatedSerials);
        list->load(listFile);
        QVERIFY2(list->mErrors.isEmpty(), qPrintable(list->mErrors.join('|')));
        QCOMPARE(list->mFileName, listFile);
        // Record 1's file is Windows\System32\config\SYSTEM on C:, so it maps to
        // HKEY_LOCAL_MACHINE\System. File 3 is the home path's NTUSER.DAT, so it maps to
        // HKEY_CURRENT_USER. File 4 is neither, so it stays under its device and file name.
        // Records 4 and 9 share one path in the multimap.
        const QMultiMap<QString, long> expected = {
            {path({"HKEY_LOCAL_MACHINE\\System", "ControlSet001\\Services\\tavrel", "Start"}), 1},
            {path({"HKEY_LOCAL_MACHINE\\Software", "velmarion\\ZURUZ"}), 2},
            {path({"HKEY_CURRENT_USER", "Control Panel\\Desktop", "Wallpaper"}), 3},
            {hiveKey, 4},
            {hiveKey, 9}};
        QCOMPARE(list->mRecords, expected);
        // mRecordFiles maps a record number to its file number: record 9 belongs to file 4.
        QCOMPARE(list->mRecordFiles.value(9), 4L);
        QCOMPARE(list->mFiles.size(), 4);
        QCOMPARE(list->mVolumes.value(2).device, QString("D:\\"));
        // One run with -f, the list file and "-" opens the session, and "#" asks for the dump.
        QCOMPARE(fake_->runs(), (QList<QStringList>{{"-f", listFile, "-"}}));
        QCOMPARE(fake_->commands(), QByteArray("#\n"));

        // close sends q to end the tool and empties the session's maps.
        list->close();
        QCOMPARE(fake_->commands(), QByteArray("#\nq\n"));
        QVERIFY(list->mFileName.isEmpty());
        QVERIFY(list->mRecords.isEmpty());
        QVERIFY(list->mFiles.isEmpty());
        QCOMPARE(list->mVolumes.size(), 2); // kept until the next load renews them
    }

    void theHeaderDecidesWhetherAListOpens_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("errors");
        const QString failed = "Error while starting database initialization";
        QTest::newRow("list") << QByteArray("REGISTRY\1\0\0\0") << QStringList();
        // The signature is matched case-insensitively.
        QTest::newRow("any case") << QByteArray("rEgIsTrY....") << QStringList();
        // A header that matches another signature, a NUL inside it, or a file shorter than the
        // signature each stop the open with two errors.
        QTest::newRow("file list")
            << QByteArray("FILETSIL....") << QStringList{"Invalid file format", failed};
        QTest::newRow("NUL inside")
            << QByteArray("REGIS\0RY", 8) << QStringList{"Invalid file format", failed};
        QTest::newRow("5 bytes") << QByteArray("REGIS") << QStringList{"Can't read file", failed};
    }
    void theHeaderDecidesWhetherAListOpens() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, errors);
        pc_->write('C', "Lists/keys.rdb", content.toStdString());
        fake_->setDump(fullDump);
        auto list = newList();
        list->load(listFile);
        QCOMPARE(list->mErrors, errors);
        // The tool is started only when the header is accepted.
        QCOMPARE(fake_->runs().size(), errors.isEmpty() ? 1 : 0);
    }

    // An absent file skips the header check; the three empty sections give no records, yet
    // mFileName is set, so changes are allowed.
    void aMissingListStartsEmptyWithoutAHeaderTest() {
        fake_->setDump(crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n\n"
                            "FileNo;VolNo;Filename\n\n"
                            "RecNo;FileNo;Registry key name;Registry value name\n\n"));
        auto list = newList();
        list->load("C:\\Lists\\new.rdb");
        QVERIFY(list->mErrors.isEmpty());
        QVERIFY(list->mRecords.isEmpty());
        QCOMPARE(list->mFileName, QString("C:\\Lists\\new.rdb"));
    }

    void aToolThatDoesNotStart() {
        // Releasing the tool leaves no icregs to start.
        fake_.reset();
        auto list = newList();
        list->load(listFile);
        QCOMPARE(list->mErrors,
                 (QStringList{"Unable to start", "Error while starting database initialization"}));
        // No file name is kept, so the session stays closed.
        QVERIFY(list->mFileName.isEmpty());
    }

    // The tool's text is decoded in the console code page of the PC's Windows version, up to its
    // first NUL byte.
    void errorTextOfTheToolEndsTheOpen_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<QByteArray>("codec");
        // Major version 5 decodes as IBM866 and 6 as windows-1251.
        QTest::newRow("Windows XP") << 5 << QByteArray("IBM866");
        QTest::newRow("Windows 7") << 6 << QByteArray("windows-1251");
    }
    void errorTextOfTheToolEndsTheOpen() {
        QFETCH(int, major);
        QFETCH(QByteArray, codec);
        pc_->config().os.major = uint32_t(major);
        // apply pushes the edited config onto the PC, where the list reads the Windows version.
        pc_->apply();
        const QString text = QString::fromUtf8("Ошибка: список повреждён.\r\n");
        // The bytes after the NUL must not reach the error text.
        fake_->setEarlyError(QTextCodec::codecForName(codec)->fromUnicode(text) + '\0' + "tail");
        fake_->setDump(fullDump);
        auto list = newList();
        list->load(listFile);
        QVERIFY(!list->mErrors.isEmpty());
        QCOMPARE(list->mErrors.first(), text);
        QVERIFY(list->mRecords.isEmpty());
        list->mErrors.clear();
        // A failed open leaves no session, so a later removal is refused.
        list->removeRecord(1, hiveKey);
        QCOMPARE(list->mErrors, QStringList{"File not selected"});
    }

    // The names of the dump are read in the console code page of the PC's Windows version.
    void theDumpIsReadInTheCodePageOfTheWindowsVersion_data() {
        // Reuses the two Windows versions and their code pages.
        errorTextOfTheToolEndsTheOpen_data();
    }
    void theDumpIsReadInTheCodePageOfTheWindowsVersion() {
        QFETCH(int, major);
        QFETCH(QByteArray, codec);
        pc_->config().os.major = uint32_t(major);
        pc_->apply();
        const QString key = QString::fromUtf8("Программы\\Ключ");
        QByteArray dump = fullDump;
        fake_->setDump(
            dump.replace("Software\\x", QTextCodec::codecForName(codec)->fromUnicode(key)));
        auto list = newList();
        list->load(listFile);
        QVERIFY2(list->mErrors.isEmpty(), qPrintable(list->mErrors.join('|')));
        // QMultiMap::values lists the most recently inserted value first, so 9 comes before 4.
        QCOMPARE(list->mRecords.values(path({"D:\\hives\\user.dat", key})), (QList<long>{9, 4}));
    }

    // icregs says what is wrong with a list before it answers "#": an empty list shown in its
    // place would be saved over the file.
    void aLoadErrorBeforeTheDumpIsFatal() {
        fake_->setDump(fullDump, "Error: list file is damaged.\r\n");
        auto list = newList();
        list->load(listFile);
        // Only the tool's own text is kept; no generic second error follows it.
        QCOMPARE(list->mErrors, QStringList{"Error: list file is damaged.\r\n"});
        QVERIFY(list->mRecords.isEmpty());
        list->mErrors.clear();
        list->addKeys({hiveKey}, nullptr);
        QCOMPARE(list->mErrors, QStringList{"File not selected"});
    }

    void aDumpThatStopsShort_data() {
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("silent") << QByteArray() << QStringList{"Unable to read"};
        QTest::newRow("with a reason")
            << QByteArray("Error: out of memory.\r\n") << QStringList{"Error: out of memory.\r\n"};
    }
    void aDumpThatStopsShort() {
        QFETCH(QByteArray, errorText);
        QFETCH(QStringList, errors);
        // The dump is cut before the RecNo section, so the records never arrive.
        fake_->setDump(fullDump.left(fullDump.indexOf("RecNo")), errorText);
        // A short wait limit lets the missing rest of the dump run out quickly.
        auto list = newList(1500);
        list->load(listFile);
        QCOMPARE(list->mErrors, errors);
        QVERIFY(list->mRecords.isEmpty());
        list->mErrors.clear();
        QStringList paths{hiveKey};
        list->removeKeys(paths, nullptr);
        // Without a session, removeKeys reports an internal error, while addKeys reports that no
        // file is selected.
        QCOMPARE(list->mErrors, QStringList{"Internal error. Restart application"});
    }

    void theReplyRule_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("removed");
        // A reply is accepted when it begins at its first character with Success or Успех in any
        // case and ends with a line end. A leading blank, an empty reply, a failure or a reply
        // with no line end is refused.
        QTest::newRow("Success") << QByteArray("Success: record removed.\r\n") << true;
        QTest::newRow("upper case") << QByteArray("SUCCESS\r\n") << true;
        QTest::newRow("Russian") << cp1251(QString::fromUtf8("Успех: запись удалена.\r\n")) << true;
        QTest::newRow("Russian upper case") << cp1251(QString::fromUtf8("УСПЕХ\r\n")) << true;
        QTest::newRow("Failure") << QByteArray("Failure: no record removed.\r\n") << false;
        QTest::newRow("blank first") << QByteArray(" Success\r\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("no line end") << QByteArray("Success") << false;
    }
    void theReplyRule() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, removed);
        fake_->setDump(fullDump);
        fake_->setReply(1, reply);
        auto list = newList();
        list->load(listFile);
        list->setWaitLimit(1500); // the wait that a silent tool runs out
        list->removeRecord(4, hiveKey);
        // On success the path leaves mRecords. On refusal the reply itself, decoded as
        // windows-1251, becomes the only error text.
        QCOMPARE(list->mRecords.contains(hiveKey), !removed);
        QCOMPARE(list->mErrors,
                 removed ? QStringList()
                         : QStringList{QTextCodec::codecForName("windows-1251")->toUnicode(reply)});
    }

    void removalGoesNewestFirstAndKeepsEveryNumber() {
        fake_->setDump(fullDump);
        succeedAll(2);
        auto list = newList();
        list->load(listFile);
        // Two copies of one path collapse into one, and both of its records, 9 and 4, are removed.
        QStringList paths{hiveKey, hiveKey};
        list->removeKeys(paths, nullptr);
        QCOMPARE(paths, QStringList{hiveKey});
        // The highest record number goes first: -9, then -4. Five records drop to three.
        QCOMPARE(fake_->commands(), QByteArray("#\n-9\n-4\n"));
        QVERIFY(!list->mRecords.contains(hiveKey));
        QCOMPARE(list->mRecords.size(), 3);
        QVERIFY(list->mErrors.isEmpty());
    }

    void aRefusedRemovalKeepsThePathAndTheReply() {
        fake_->setDump(fullDump);
        // Reply 1 refuses -9 with a reason, and reply 2 accepts -4.
        fake_->setReply(1, "Failure: no record removed.\r\n",
                        "Error: record with index 9 wasn't found.\r\n");
        fake_->setReply(2, success);
        auto list = newList();
        list->load(listFile);
        QStringList paths{hiveKey};
        list->removeKeys(paths, nullptr);
        // For this removal only the refusing reply is kept, not the reason text.
        QCOMPARE(list->mErrors, QStringList{"Failure: no record removed.\r\n"});
        QVERIFY(!list->mRecords.contains(hiveKey)); // the second removal took the path out
        QCOMPARE(fake_->commands(), QByteArray("#\n-9\n-4\n"));
    }

    void additionsBecomeTheirCommands() {
        fake_->setDump(fullDump);
        succeedAll(9);
        auto list = newList();
        list->load(listFile);
        // A three-field path becomes k with root and key joined by a backslash, then + with the
        // value name. A two-field path sends a bare +. A hive file path sends =file, then k with
        // the key, then *. A path with no NUL is skipped without an error.
        list->addKeys(
            {path({"HKEY_LOCAL_MACHINE\\System", "ControlSet001\\Services\\Foo", "Start"}),
             path({"HKEY_LOCAL_MACHINE\\Software", "velmarion"}), "no separator",
             path({"D:\\hives\\user.dat", "Control Panel"}),
             path({"hkey_current_user", QString::fromUtf8("Раздел"), "x"})},
            nullptr);
        QVERIFY2(list->mErrors.isEmpty(), qPrintable(list->mErrors.join('|')));
        // The lowercase root passes unchanged, and the Cyrillic key is written in IBM866 on the
        // default PC.
        QCOMPARE(fake_->commands(),
                 QByteArray("#\n"
                            "kHKEY_LOCAL_MACHINE\\System\\ControlSet001\\Services\\Foo\n+Start\n"
                            "kHKEY_LOCAL_MACHINE\\Software\\velmarion\n+\n"
                            "=D:\\hives\\user.dat\nkControl Panel\n*\n"
                            "khkey_current_user\\") +
                     QTextCodec::codecForName("IBM866")->fromUnicode(QString::fromUtf8("Раздел")) +
                     "\n+x\n");
        // The new records are not added to mRecords, which keeps the five loaded ones.
        QCOMPARE(list->mRecords.size(), 5); // additions show after the next load
    }

    // A save must never read as a success when the tool refused an entry: the reason and the
    // reply both stay, and the other entries are still sent.
    void refusedAdditionsLeaveTheirTexts() {
        fake_->setDump(fullDump);
        succeedAll(6);
        // Reply 2 is the + line of missing and carries a reason; reply 4 is the + line of gone and
        // has none.
        fake_->setReply(2, "Failure: no record added.\r\n", "Error: key not found.\r\n");
        fake_->setReply(4, "Failure: no record added.\r\n");
        auto list = newList();
        list->load(listFile);
        list->addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "missing"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "gone"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "there"})},
                      nullptr);
        QCOMPARE(list->mErrors,
                 (QStringList{"Error: key not found.\r\n", "Failure: no record added.\r\n",
                              "Failure: no record added.\r\n"}));
        // Three paths send six lines, plus the opening "#".
        QCOMPARE(fake_->commands().count('\n'), 7);
    }

    // The commands go out ahead of their replies: the tool may have written the reasons of later
    // refusals by the time a refusal is read. Every reason stays once, before its own reply or
    // an earlier one, and every reply stays in the order of its command.
    void refusalsInsideTheWindowKeepEveryText() {
        fake_->setDump(fullDump);
        succeedAll(8);
        // Replies 3 and 6 are the + lines of keys b and c.
        fake_->setReply(3, "Failure: third.\r\n", "Error: key b not found.\r\n");
        fake_->setReply(6, "Failure: sixth.\r\n", "Error: key c not found.\r\n");
        auto list = newList();
        list->load(listFile);
        list->addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "a"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "b"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "c"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "d"})},
                      nullptr);
        const QStringList reasons{"Error: key b not found.\r\n", "Error: key c not found.\r\n"};
        const QStringList replies{"Failure: third.\r\n", "Failure: sixth.\r\n"};
        QStringList readReplies;
        for (const QString& text : list->mErrors)
            if (text.startsWith("Failure"))
                readReplies << text;
        QCOMPARE(readReplies, replies);
        // Two reasons and two replies, with no text repeated.
        QCOMPARE(list->mErrors.size(), 4);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(list->mErrors.count(reasons[i]), 1);
            QVERIFY(list->mErrors.indexOf(reasons[i]) < list->mErrors.indexOf(replies[i]));
        }
        // Four paths send eight lines, plus the opening "#".
        QCOMPARE(fake_->commands().count('\n'), 9);
    }

    // A reason without a line end may be one still being written while later commands are out:
    // it is taken once every reply is read. With nothing out after the refusal it is whole.
    void aReasonWithoutItsLineEnd_data() {
        QTest::addColumn<int>("paths");
        QTest::addColumn<QStringList>("errors");
        const QString reason = "Error: no value here.";
        const QString reply = "Failure: no record added.\r\n";
        QTest::newRow("commands out after it") << 2 << QStringList{reply, reason};
        QTest::newRow("the last command") << 1 << QStringList{reason, reply};
    }
    void aReasonWithoutItsLineEnd() {
        QFETCH(int, paths);
        QFETCH(QStringList, errors);
        fake_->setDump(fullDump);
        succeedAll(4);
        // Reply 2 is the + line of the first path sent. Its reason has no line end.
        fake_->setReply(2, "Failure: no record added.\r\n", "Error: no value here.");
        auto list = newList();
        list->load(listFile);
        list->addKeys(QStringList{path({"HKEY_LOCAL_MACHINE\\Software", "b"}),
                                  path({"HKEY_LOCAL_MACHINE\\Software", "a"})}
                          .mid(2 - paths),
                      nullptr);
        // When a is still out, the unfinished reason is read only after the last reply, so it
        // lands after the refusal; alone, it is whole and comes first.
        QCOMPARE(list->mErrors, errors);
    }

    // A tool that ends or falls silent after some commands of the window: each later command
    // fails on its own, and the tool never takes a late reply for another command's.
    void aToolThatStopsInsideTheWindow_data() {
        QTest::addColumn<bool>("ends");
        QTest::addColumn<int>("wait");
        // With ends, the tool answers the third command and quits, so the three later commands get
        // Unable to read and the recorded commands stop after k b. Silent gives no third reply, so
        // it and the three after it time out, making four errors, while all six lines arrive.
        QTest::newRow("ends") << true << 20000;
        QTest::newRow("silent") << false << 1500;
    }
    void aToolThatStopsInsideTheWindow() {
        QFETCH(bool, ends);
        QFETCH(int, wait);
        fake_->setDump(fullDump);
        succeedAll(2);
        fake_->setReply(3, ends ? success : QByteArray(), QByteArray(), ends);
        auto list = newList();
        list->load(listFile);
        list->setWaitLimit(wait);
        list->addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "a"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "b"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "c"})},
                      nullptr);
        QCOMPARE(list->mErrors, QVector<QString>(ends ? 3 : 4, "Unable to read").toList());
        QCOMPARE(fake_->commands(), QByteArray("#\nkHKEY_LOCAL_MACHINE\\Software\\a\n+\n"
                                               "kHKEY_LOCAL_MACHINE\\Software\\b\n") +
                                        (ends ? "" : "+\nkHKEY_LOCAL_MACHINE\\Software\\c\n+\n"));
    }

    // More command bytes than the pipe to the tool holds are written ahead of the replies.
    void aWindowLargerThanThePipe() {
        fake_->setDump(fullDump);
        // 300 keys of about 1000 characters, two lines each, make roughly 300 KB of commands, with
        // a success scripted for each of the 600 lines.
        const int keys = 300;
        succeedAll(2 * keys);
        auto list = newList();
        list->load(listFile);
        QStringList paths;
        QByteArray commands = "#\n";
        for (int i = 0; i < keys; ++i) {
            // The number prefix keeps the keys distinct, for example "0 kkk…", and they are plain
            // ASCII, so toLatin1 matches the bytes sent.
            const QString key = QStringLiteral("%1 ").arg(i) + QString(1000, 'k');
            paths << path({"HKEY_LOCAL_MACHINE\\Software", key});
            commands += "kHKEY_LOCAL_MACHINE\\Software\\" + key.toLatin1() + "\n+\n";
        }
        list->addKeys(paths, nullptr);
        QVERIFY2(list->mErrors.isEmpty(), qPrintable(list->mErrors.join('|')));
        QCOMPARE(fake_->commands(), commands);
    }

    // Each removal's reply decides for its own path, wherever it stands in the window.
    void removalRepliesDecideForTheirOwnPaths() {
        fake_->setDump(fullDump);
        succeedAll(5);
        fake_->setReply(2, "Failure: second.\r\n");
        fake_->setReply(4, "Failure: fourth.\r\n");
        auto list = newList();
        list->load(listFile);
        QStringList paths = list->mRecords.uniqueKeys();
        // The sorted paths put the hive path first; moving it last gives removals -3, -2, -1, -9
        // and -4. Reply 2 refuses -2 for the Software path, and reply 4 refuses -9, but -4 still
        // takes the hive path out, leaving only paths[1].
        paths.move(paths.indexOf(hiveKey), paths.size() - 1);
        list->removeKeys(paths, nullptr);
        QCOMPARE(fake_->commands().count('\n'), 6);
        QCOMPARE(fake_->commands().right(6), QByteArray("-9\n-4\n"));
        QCOMPARE(list->mErrors, (QStringList{"Failure: second.\r\n", "Failure: fourth.\r\n"}));
        QCOMPARE(list->mRecords.keys(), QStringList{paths[1]});
    }

    // A line break in a name would cut its command in two, the rest read as a command of its own.
    void aNameWithALineBreakIsNotSent() {
        fake_->setDump(fullDump);
        succeedAll(2);
        auto list = newList();
        list->load(listFile);
        // "x\nq" would end the line and send q, the quit command that close uses, and "b\n-2"
        // would send a removal of record 2. Both paths are refused, and only c goes out.
        list->addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "a", "x\nq"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "b\n-2"}),
                       path({"HKEY_LOCAL_MACHINE\\Software", "c"})},
                      nullptr);
        QCOMPARE(list->mErrors,
                 QVector<QString>(2, "A name with a line break cannot be listed").toList());
        QCOMPARE(fake_->commands(), QByteArray("#\nkHKEY_LOCAL_MACHINE\\Software\\c\n+\n"));
    }

    void aSilentToolFailsTheAddition() {
        // No reply is scripted, so the addition waits out the limit.
        fake_->setDump(fullDump);
        auto list = newList();
        list->load(listFile);
        list->setWaitLimit(1500);
        list->addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "x"})}, nullptr);
        QVERIFY(!list->mErrors.isEmpty());
        QCOMPARE(list->mErrors.first(), QString("Unable to read"));
    }

    void changesNeedASession() {
        // No load was made, so there is no session.
        auto list = newList();
        QStringList paths{hiveKey};
        list->removeKeys(paths, nullptr);
        QCOMPARE(list->mErrors, QStringList{"Internal error. Restart application"});
        list->mErrors.clear();
        list->addKeys(paths, nullptr);
        QCOMPARE(list->mErrors, QStringList{"File not selected"});
        list->mErrors.clear();
        list->removeRecord(4, hiveKey);
        QCOMPARE(list->mErrors, QStringList{"File not selected"});
        // None of the refused calls starts the tool.
        QVERIFY(fake_->runs().isEmpty());
    }

    void duplicatedSerialsRefuseEveryChange() {
        fake_->setDump(fullDump);
        auto list = newList();
        list->load(listFile);
        QVERIFY(!list->mDuplicatedSerials);
        // D: becomes NTFS with C:'s serial, after the list was loaded with distinct serials.
        pc_->config().drives[1] = {
            'D', machine::DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468ull, true, ""};
        pc_->apply();
        QVERIFY(newList()->mDuplicatedSerials);
        QStringList paths{hiveKey};
        list->removeKeys(paths, nullptr);
        list->addKeys(paths, nullptr);
        // The list loaded earlier still refuses both changes without sending anything, so the
        // drives are checked again when a change is made.
        QCOMPARE(list->mErrors, (QStringList{"Error: volumes with duplicated SN detected.",
                                             "Error: volumes with duplicated SN detected."}));
        QCOMPARE(fake_->commands(), QByteArray("#\n"));
    }

    void theDuplicateRule_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("firstSerial");
        QTest::addColumn<QString>("secondSerial");
        QTest::addColumn<bool>("duplicated");
        // Serials compare without case. FAT32 and NTFS collide, as do FAT and fat16 even with
        // empty serials. Two exFAT volumes with one serial do not collide, and neither do
        // different serials.
        QTest::newRow("two NTFS") << "NTFS"
                                  << "NTFS"
                                  << "00000000000000AB"
                                  << "00000000000000ab" << true;
        QTest::newRow("FAT32 and NTFS") << "FAT32"
                                        << "NTFS"
                                        << "1"
                                        << "1" << true;
        QTest::newRow("FAT and FAT16") << "FAT"
                                       << "fat16"
                                       << ""
                                       << "" << true;
        QTest::newRow("two exFAT") << "exFAT"
                                   << "exFAT"
                                   << "1"
                                   << "1" << false;
        QTest::newRow("different") << "NTFS"
                                   << "NTFS"
                                   << "1"
                                   << "2" << false;
    }
    void theDuplicateRule() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, firstSerial);
        QFETCH(QString, secondSerial);
        QFETCH(bool, duplicated);
        VolumeInfo a, b;
        a.fsName = first;
        a.serial = firstSerial;
        b.fsName = second;
        b.serial = secondSerial;
        QCOMPARE(RegistryList::duplicatedSerials({a, b}), duplicated);
    }

    void theSystemDriveAndTheHomePathPlaceTheRecords() {
        // The system directory and HOMEPATH are moved to D:\Windows\system32 and \Users\admin.
        pc_->config().system_dir = "D:\\Windows\\system32";
        pc_->config().environment["HOMEPATH"] = "\\Users\\admin";
        pc_->apply();
        QCOMPARE(RegistryList::systemDirectory(), QString("D:\\Windows\\system32"));
        QCOMPARE(RegistryList::homePath(), QString("\\Users\\admin"));
        fake_->setDump(crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n"
                            "1;FAT32;N/A;0000000062A41F3C;D:\\;2\n"
                            "\n"
                            "FileNo;VolNo;Filename\n"
                            "1;1;Windows\\system32\\config\\system\n"
                            "2;1;Users\\admin\\ntuser.dat\n"
                            "\n"
                            "RecNo;FileNo;Registry key name;Registry value name\n"
                            "1;1;Select;\n"
                            "2;2;Console;\n"
                            "\n"));
        auto list = newList();
        list->load(listFile);
        // Lowercase file names on D: still match: system under system32\config maps to
        // HKEY_LOCAL_MACHINE\System, and Users\admin\ntuser.dat maps to HKEY_CURRENT_USER.
        QCOMPARE(list->mRecords.keys(),
                 (QStringList{path({"HKEY_CURRENT_USER", "Console"}),
                              path({"HKEY_LOCAL_MACHINE\\System", "Select"})}));
    }

    void homePathAndSystemDirectoryWhenTheCallsFail() {
        pc_->config().failing_calls = {{"ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY}};
        pc_->config().environment.erase("HOMEPATH");
        pc_->apply();
        // A failing ExpandEnvironmentStringsA gives an empty home path.
        QVERIFY(RegistryList::homePath().isEmpty());
        pc_->config().environment["HOMEPATH"] = std::string(40000, 'x');
        pc_->config().failing_calls.clear();
        pc_->apply();
        // A 40000-character HOMEPATH also gives an empty home path.
        QVERIFY(RegistryList::homePath().isEmpty());
    }

    void theLocationInTheCard() {
        // Each one-shot run is scripted with a success line and 0, or an error text and 1.
        fake_->setOneShot("File location saved in device.\r\n", "", 0);
        auto list = newList();
        list->mErrors << "earlier";
        list->setLocationInDevice(listFile);
        // setLocationInDevice keeps earlier errors and appends the tool's text only on failure.
        QCOMPARE(list->mErrors, QStringList{"earlier"});
        fake_->setOneShot("", "Error: device not found.\r\n", 1);
        list->setLocationInDevice(listFile);
        QCOMPARE(list->mErrors, (QStringList{"earlier", "Error: device not found.\r\n"}));

        fake_->setOneShot("C:\\Lists\\keys.rdb\r\n", "", 0);
        QCOMPARE(list->locationInDevice(), listFile);
        // A successful read returns the line without its CRLF and leaves mErrors empty, dropping
        // the earlier texts.
        QVERIFY(list->mErrors.isEmpty());
        fake_->setOneShot("", "Error: no location stored.\r\n", 1);
        QVERIFY(list->locationInDevice().isEmpty());
        QCOMPARE(list->mErrors, QStringList{"Error: no location stored.\r\n"});
        // Storing runs the tool with -s and the file; reading runs it with -g.
        QCOMPARE(fake_->runs(),
                 (QList<QStringList>{{"-s", listFile}, {"-s", listFile}, {"-g"}, {"-g"}}));
    }

    void theLocationWithoutTheTool() {
        fake_.reset();
        auto list = newList();
        list->mErrors << "earlier";
        QVERIFY(list->locationInDevice().isEmpty());
        // When the tool cannot start, earlier texts stay and Unable to start is appended.
        QCOMPARE(list->mErrors, (QStringList{"earlier", "Unable to start"}));
        list->setLocationInDevice(listFile);
        QCOMPARE(list->mErrors, (QStringList{"earlier", "Unable to start", "Unable to start"}));
    }

private:
    // Rebuilt by init and released by cleanup for each slot.
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<ReplayTool> fake_;
};

TAVREL_GUI_TEST_MAIN(RegistryListTest)
#include "registry_list_test.moc"
