/*
 * Tests RegistryListCsv, which writes record paths as semicolon-separated lines of place, key and
 * value under a fixed header, reads such files back into rows, and reports results through message
 * and list dialogs. Each test gets a fresh win32::TemporaryPc with a Lists folder on C: and a
 * ScriptedDialogs that answers each dialog queued with answerMessage and lets the test read back
 * what was shown. cleanup fails the test when a dialog came without a scripted answer. Record
 * paths are NUL-joined parts, as path() builds them, and the current user's hive file stands for
 * HKEY_CURRENT_USER in the files.
 */
#include "gui_test_main.h"
#include "registry_list_csv.h"
#include "scripted_dialogs.h"

#include <QFile>
#include <QTextCodec>

#include <win32_testing.hpp>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

QString path(const QStringList& parts) {
    return parts.join(QChar(0));
}

// The hive path that line() writes in place of HKEY_CURRENT_USER and that recordPath() reads back
// as it.
const QString hive = QStringLiteral("C:\\Users\\Administrator\\ntuser.dat");
const QString csvFile = QStringLiteral("C:\\Lists\\registry.csv");

// Encodes text the way the exported file is encoded, so the round trip can search the written
// bytes for a Cyrillic line.
QByteArray cp1251(const QString& text) {
    return QTextCodec::codecForName("windows-1251")->fromUnicode(text);
}

} // namespace

class RegistryListCsvTest : public QObject {
    Q_OBJECT

    QByteArray fileBytes() const {
        // Reads the file through its host path. A file that can't be opened gives "(missing)", so
        // a comparison fails with a readable value.
        QFile file(QString::fromStdString(pc_->host('C', "Lists/registry.csv")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    void writeFile(const QByteArray& bytes) {
        pc_->write('C', "Lists/registry.csv", bytes.toStdString());
    }

private slots:
    // A file in Lists makes sure the folder exists for every test. The dialogs start with no
    // answers queued.
    void init() {
        pc_ = std::make_unique<win32::TemporaryPc>();
        pc_->write('C', "Lists/readme.txt", "lists live here");
        dialogs_ = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() {
        // A dialog without a scripted answer fails the test, with the dialogs' texts joined by "|"
        // in the failure message.
        QVERIFY2(dialogs_->unexpected().isEmpty(), qPrintable(dialogs_->unexpected().join('|')));
        dialogs_.reset();
        pc_.reset();
    }

    // The given entries come first, in their order, followed by the record paths not yet listed.
    // Each path appears once, even though c holds two records. A path in the removals list is left
    // out wherever it comes from.
    void theEntriesOfAnExport() {
        const QString a = path({"HKEY_CURRENT_USER", "Console"});
        const QString b = path({"HKEY_LOCAL_MACHINE\\Software", "x", "v"});
        const QString c = path({"D:\\hive.dat", "k"});
        const QMultiMap<QString, long> records = {{b, 2}, {c, 3}, {c, 4}, {a, 5}};
        QCOMPARE(RegistryListCsv::exportEntries({c, b}, records, {}), (QStringList{c, b, a}));
        // A pending removal hides the record even when it is also a pending addition.
        QCOMPARE(RegistryListCsv::exportEntries({b}, records, {b}), (QStringList{c, a}));
        QVERIFY(RegistryListCsv::exportEntries({}, {}, {}).isEmpty());
    }

    // The hive sits on the system folder's drive under the profile path, whether or not that path
    // starts with a backslash.
    void theCurrentUsersHive() {
        QCOMPARE(
            RegistryListCsv::currentUserHive("C:\\Windows\\System32", "\\Users\\Administrator"),
            hive);
        QCOMPARE(RegistryListCsv::currentUserHive("D:\\WINDOWS\\system32",
                                                  "Documents and Settings\\admin"),
                 QString("D:\\Documents and Settings\\admin\\ntuser.dat"));
    }

    // A key gets an empty third field, so its line ends in ";". HKEY_CURRENT_USER in any case
    // becomes the hive path. A field containing ";" or a quote is quoted, with its quotes doubled.
    // A path of one part or of four parts gives an empty line.
    void linesOfRecordPaths_data() {
        QTest::addColumn<QString>("recordPath");
        QTest::addColumn<QString>("line");
        QTest::newRow("key") << path({"HKEY_LOCAL_MACHINE\\System", "Select"})
                             << "HKEY_LOCAL_MACHINE\\System;Select;";
        QTest::newRow("value") << path({"D:\\hive.dat", "Key", "Value"})
                               << "D:\\hive.dat;Key;Value";
        QTest::newRow("current user")
            << path({"hkey_current_user", "Console", "x"}) << hive + ";Console;x";
        QTest::newRow("semicolon") << path({"D:\\a.dat", "K", "a;b"}) << "D:\\a.dat;K;\"a;b\"";
        QTest::newRow("quote") << path({"D:\\a.dat", "K", "say \"hi\""})
                               << "D:\\a.dat;K;\"say \"\"hi\"\"\"";
        QTest::newRow("no separator") << "HKEY_CURRENT_USER"
                                      << "";
        QTest::newRow("too many") << path({"a", "b", "c", "d"}) << "";
    }
    void linesOfRecordPaths() {
        QFETCH(QString, recordPath);
        QFETCH(QString, line);
        QCOMPARE(RegistryListCsv::line(recordPath, hive), line);
    }

    // What is exported reads back as the same record paths, and exports again to the same bytes:
    // Cyrillic names, quotes, semicolons and the current user's keys included.
    void aRoundTripKeepsEveryEntry() {
        // The last entry's value name is a single blank.
        const QStringList entries = {
            path({"HKEY_CURRENT_USER", QString::fromUtf8("Раздел\\Подраздел"),
                  QString::fromUtf8("Значение")}),
            path({"HKEY_LOCAL_MACHINE\\Software", "velmarion\\ZURUZ"}),
            path({"D:\\hives\\user.dat", "K", "a;\"b\""}),
            path({"HKEY_LOCAL_MACHINE\\System", "Select", " "}),
        };
        // Queues the OK answer to the success message that exportFile shows.
        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(RegistryListCsv::exportFile(nullptr, csvFile, entries, hive));
        const QByteArray written = fileBytes();
        QVERIFY(written.startsWith("Place;Registry key;Registry value\r\n"));
        QVERIFY(
            written.contains(cp1251(hive + QString::fromUtf8(";Раздел\\Подраздел;Значение\r\n"))));

        // importFile gives no value when it refuses the file, and a list of rows otherwise.
        const std::optional<QList<RegistryListCsv::Row>> rows =
            RegistryListCsv::importFile(nullptr, csvFile);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 4);
        QStringList read;
        for (const RegistryListCsv::Row& row : *rows)
            read << RegistryListCsv::recordPath(row, hive);
        // A value name of blanks reads back as the key itself.
        QStringList expected = entries;
        expected[3] = path({"HKEY_LOCAL_MACHINE\\System", "Select"});
        QCOMPARE(read, expected);
        QCOMPARE((*rows)[3].value, QString(" "));

        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(RegistryListCsv::exportFile(nullptr, "C:\\Lists\\again.csv", read, hive));
        QFile again(QString::fromStdString(pc_->host('C', "Lists/again.csv")));
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The re-export writes the blank-valued entry as a plain key, so only that line loses its
        // blank.
        QCOMPARE(again.readAll(), QByteArray(written).replace(";Select; \r\n", ";Select;\r\n"));
        QCOMPARE(dialogs_->messages().last().text, QString("Operation completed successfully."));
    }

    void anEmptyExportWritesTheHeaderOnly() {
        dialogs_->answerMessage(QMessageBox::Ok);
        // Even with no entries, the header is written and one information message is shown under
        // the tool's title.
        QVERIFY(RegistryListCsv::exportFile(nullptr, csvFile, {}, hive));
        QCOMPARE(fileBytes(), QByteArray("Place;Registry key;Registry value\r\n"));
        QCOMPARE(dialogs_->messages().size(), 1);
        QCOMPARE(dialogs_->messages()[0].icon, QMessageBox::Information);
        QCOMPARE(dialogs_->messages()[0].title, QString("ZURUZ IC management tool for registry"));
    }

    // A failed export leaves the file that was there as it was: here the write of the new file
    // runs into the process's file-size limit.
    void aFailedExportKeepsTheOldFile() {
        writeFile("old content");
        struct rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        // The 16-byte limit is below the 35 bytes of the header line alone. SIGXFSZ is ignored so
        // that going over the limit fails the write instead of ending the process. The limit and
        // the handler are restored before any check, because a failing QVERIFY returns at once.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        dialogs_->answerMessage(QMessageBox::Ok);
        const bool written =
            RegistryListCsv::exportFile(nullptr, csvFile, {path({"a", "b"})}, hive);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY(!written);
        QCOMPARE(fileBytes(), QByteArray("old content"));
        QCOMPARE(dialogs_->messages().size(), 1);
        QCOMPARE(dialogs_->messages()[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs_->messages()[0].text, QString("Error: can't write to file."));
    }

    // The header must match exactly, in case and without a trailing blank. Empty content writes no
    // file at all, and the message about the missing file has an empty title.
    void importRefusals_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("another case") << QByteArray("place;registry key;registry value\r\n")
                                      << "ZURUZ IC management tool for registry"
                                      << "Error: invalid file format.";
        QTest::newRow("trailing blank") << QByteArray("Place;Registry key;Registry value \r\n")
                                        << "ZURUZ IC management tool for registry"
                                        << "Error: invalid file format.";
        QTest::newRow("missing file") << QByteArray() << ""
                                      << "Error: can't read to file.";
    }
    void importRefusals() {
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QFETCH(QString, text);
        if (!content.isEmpty())
            writeFile(content);
        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(!RegistryListCsv::importFile(nullptr, csvFile));
        QCOMPARE(dialogs_->messages().size(), 1);
        QCOMPARE(dialogs_->messages()[0].title, title);
        QCOMPARE(dialogs_->messages()[0].text, text);
    }

    // A header ending in a bare LF is accepted. The empty line and the lines with two and four
    // fields give no row. Fields keep their blanks, and the quoted field loses its quotes.
    // missingText joins place, key and value with backslashes, and an empty value leaves a
    // trailing one.
    void importReadsRowsOfThreeFields() {
        writeFile("Place;Registry key;Registry value\n"
                  "D:\\a.dat;K;V\n"
                  "\n"
                  "two;fields\n"
                  "a;b;c;d\n"
                  " D:\\b.dat ; K ;\"x;y\"\r\n");
        const auto rows = RegistryListCsv::importFile(nullptr, csvFile);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        QCOMPARE((*rows)[1].place, QString(" D:\\b.dat "));
        QCOMPARE((*rows)[1].key, QString(" K "));
        QCOMPARE((*rows)[1].value, QString("x;y"));
        QCOMPARE(RegistryListCsv::missingText((*rows)[0]), QString("D:\\a.dat\\K\\V"));
        QCOMPARE(RegistryListCsv::missingText({"D:\\a.dat", "K", ""}), QString("D:\\a.dat\\K\\"));

        // An empty file is not refused: it gives an empty list and, with no answer queued, no
        // dialog.
        writeFile("");
        const auto none = RegistryListCsv::importFile(nullptr, csvFile);
        QVERIFY(none);
        QVERIFY(none->isEmpty());
    }

    void theImportResult() {
        dialogs_->answerMessage(QMessageBox::Ok);
        RegistryListCsv::showImportResult(nullptr, {});
        QCOMPARE(dialogs_->messages().size(), 1);
        QCOMPARE(dialogs_->messages()[0].text, QString("Operation completed successfully."));

        // Missing entries go into one list dialog instead of a message, so the message count stays
        // at one.
        RegistryListCsv::showImportResult(nullptr, {"D:\\a.dat\\K\\", "x\\y\\z"});
        QCOMPARE(dialogs_->filesLists().size(), 1);
        QCOMPARE(dialogs_->filesLists()[0].header,
                 QString("Next registry keys/parameters not exists in system "));
        QCOMPARE(dialogs_->filesLists()[0].entries, (QStringList{"D:\\a.dat\\K\\", "x\\y\\z"}));
        QVERIFY(!dialogs_->filesLists()[0].leaveAtSave);
        QCOMPARE(dialogs_->messages().size(), 1);
    }

private:
    // Created in init and destroyed in cleanup, so no test sees another test's files.
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
};

TAVREL_GUI_TEST_MAIN(RegistryListCsvTest)
#include "registry_list_csv_test.moc"
