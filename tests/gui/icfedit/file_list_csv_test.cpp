// FileListCsv: the paths an export writes, its lines, and files written and read on the PC.
#include "file_list_csv.h"

#include "gui_test_main.h"
#include "win32_testing.hpp"

#include <QFile>

namespace {

// Reads a file of the temporary PC from the host side, with pc.host mapping drive C and a relative
// path. A file that cannot be opened yields the bytes "(missing)", so a comparison against
// expected content fails visibly and never matches an empty file.
QByteArray hostBytes(const win32::TemporaryPc& pc, const std::string& relative) {
    QFile file(QString::fromStdString(pc.host('C', relative)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class FileListCsvTest : public QObject {
    Q_OBJECT

private slots:
    void exportPathsDropPendingRemovalsAndRepeats() {
        // C:\\gone.txt and C:\x.txt are dropped because the second argument names them. C:\\a.txt,
        // given twice, comes out once. C:\b.txt stays beside C:\\b.txt, so paths match as exact
        // strings. The expected list is in sorted order, since '\' sorts before 'b'.
        const QStringList paths = FileListCsv::exportPaths(
            {"C:\\\\b.txt", "C:\\\\a.txt", "C:\\\\gone.txt"}, {"C:\\\\gone.txt", "C:\\x.txt"},
            {"C:\\x.txt", "C:\\b.txt", "C:\\\\a.txt"});
        QCOMPARE(paths, (QStringList{"C:\\\\a.txt", "C:\\\\b.txt", "C:\\b.txt"}));
    }

    void lines_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "C:\\\\Windows\\notepad.exe"
                               << "C:\\Windows\\notepad.exe";
        QTest::newRow("semicolon") << "C:\\\\data;1.txt"
                                   << "\"C:\\data;1.txt\"";
        // An export line is the path with the doubled backslash after the root made single. A path
        // holding ';' is wrapped in double quotes so that ';' can still split fields, and any '"'
        // inside is doubled as well as wrapped.
        QTest::newRow("quote") << "C:\\\\say \"hi\".txt"
                               << "\"C:\\say \"\"hi\"\".txt\"";
    }

    void lines() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(FileListCsv::line(path), line);
    }

    void importedPaths_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("path");
        // Import reverses line(): the single backslash after the root is doubled, surrounding
        // quotes are removed, and text after an unquoted ';' is dropped. A run of three
        // backslashes after the root still comes out in the doubled form.
        QTest::newRow("plain") << "C:\\Windows\\notepad.exe"
                               << "C:\\\\Windows\\notepad.exe";
        QTest::newRow("quoted with a semicolon") << "\"C:\\data;1.txt\""
                                                 << "C:\\\\data;1.txt";
        QTest::newRow("further fields") << "C:\\a.txt;ignored;too"
                                        << "C:\\\\a.txt";
        QTest::newRow("backslashes behind the root") << "C:\\\\\\a.txt"
                                                     << "C:\\\\a.txt";
    }

    void importedPaths() {
        QFETCH(QString, line);
        QFETCH(QString, path);
        QCOMPARE(FileListCsv::importedPath(line), path);
    }

    void writtenFilesReadBack() {
        win32::TemporaryPc pc;
        pc.write('C', "data;1.txt", "x");
        QStringList missing;
        const QStringList paths{"C:\\\\Windows\\notepad.exe", "C:\\\\data;1.txt",
                                "C:\\\\no such file.txt"};
        // Only notepad.exe, which the fresh PC is expected to hold, and data;1.txt, written above,
        // exist. The third path goes to missing in single-backslash form and is left out of the
        // file. The CSV starts with the "ZURUZ Files" header and ends every line with CRLF, while
        // read() gives the paths back in doubled form.
        QCOMPARE(FileListCsv::write("C:\\files.csv", paths, &missing),
                 FileListCsv::WriteResult::Written);
        QCOMPARE(missing, QStringList{"C:\\no such file.txt"});
        QCOMPARE(hostBytes(pc, "files.csv"),
                 QByteArray("ZURUZ Files\r\nC:\\Windows\\notepad.exe\r\n\"C:\\data;1.txt\"\r\n"));
        QStringList read;
        QCOMPARE(FileListCsv::read("C:\\files.csv", &read), FileListCsv::ReadResult::Read);
        QCOMPARE(read, (QStringList{"C:\\\\Windows\\notepad.exe", "C:\\\\data;1.txt"}));
    }

    void aWriteReplacesTheOldFileWhole() {
        win32::TemporaryPc pc;
        pc.write('C', "files.csv", "old content that is longer than the new one\r\n");
        QStringList missing;
        // The old content is longer than the header alone, so getting exactly the header proves
        // the file is cut to its new length and not overwritten in place.
        QCOMPARE(FileListCsv::write("C:\\files.csv", {}, &missing),
                 FileListCsv::WriteResult::Written);
        QCOMPARE(hostBytes(pc, "files.csv"), QByteArray("ZURUZ Files\r\n"));
    }

    void aFolderCannotBeWritten() {
        win32::TemporaryPc pc;
        QStringList missing;
        // A write aimed at a folder must fail and must leave what the folder holds untouched.
        QVERIFY(FileListCsv::write("C:\\Windows", {}, &missing) !=
                FileListCsv::WriteResult::Written);
        QVERIFY(QFile::exists(QString::fromStdString(pc.host('C', "Windows/notepad.exe"))));
    }

    void reading_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("paths");
        // Result codes are kept as int because the column is declared int; reading() casts the
        // returned enum the same way.
        const int read = int(FileListCsv::ReadResult::Read);
        const int invalid = int(FileListCsv::ReadResult::InvalidFormat);
        // An empty file counts as read with no paths. The header matches regardless of case but
        // must be the first line, and blank lines after it are skipped.
        QTest::newRow("empty file") << QByteArray() << read << QStringList();
        QTest::newRow("capital header")
            << QByteArray("ZURUZ FILES\r\nC:\\a\r\n") << read << QStringList{"C:\\\\a"};
        QTest::newRow("empty lines skipped")
            << QByteArray("zuruz files\r\n\r\nC:\\a\r\n\r\n") << read << QStringList{"C:\\\\a"};
        QTest::newRow("other header")
            << QByteArray("Files\r\nC:\\a\r\n") << invalid << QStringList();
        QTest::newRow("empty first line")
            << QByteArray("\r\nC:\\a\r\n") << invalid << QStringList();
    }

    void reading() {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(QStringList, paths);
        win32::TemporaryPc pc;
        pc.write('C', "in.csv", content.toStdString());
        QStringList read;
        QCOMPARE(int(FileListCsv::read("C:\\in.csv", &read)), result);
        QCOMPARE(read, paths);
    }

    void aMissingFileCannotBeOpened() {
        win32::TemporaryPc pc;
        QStringList read;
        // A file absent from the PC gives CannotOpen, not InvalidFormat.
        QCOMPARE(FileListCsv::read("C:\\none.csv", &read), FileListCsv::ReadResult::CannotOpen);
    }
};

TAVREL_GUI_TEST_MAIN(FileListCsvTest)
#include "file_list_csv_test.moc"
