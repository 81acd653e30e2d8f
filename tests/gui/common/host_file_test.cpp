/*
 * Checks the mapping between Windows paths on a win32::TemporaryPc and files in the host folders
 * that stand for its drives. hostFile goes one way and windowsFile the other. PcFile<T> builds a
 * Qt file class from a Windows path. Each test makes its own TemporaryPc, so the files it writes
 * are gone when the test ends.
 */
#include "gui_test_main.h"
#include "host_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <win32_testing.hpp>

class HostFileTest : public QObject {
    Q_OBJECT
private slots:
    void aLocalPathReachesTheDrivesHostFolder() {
        win32::TemporaryPc pc;
        pc.write('C', "Windows/x.exe", "MZ");
        const QString host = QString::fromStdString(pc.host('C', "Windows/x.exe"));
        // Each spelling is expected to resolve to the same host file: a doubled separator, and
        // names in another letter case. Paths are compared in canonical form, so links and "."
        // parts in the host path do not matter.
        for (const char* path :
             {"C:\\Windows\\x.exe", "C:\\\\Windows\\x.exe", "c:\\windows\\X.EXE"})
            QCOMPARE(QFileInfo(hostFile(path)).canonicalFilePath(),
                     QFileInfo(host).canonicalFilePath());
        // Going back gives the spelling the file was written with, drive letter upper case and
        // single backslashes.
        QCOMPARE(windowsFile(host), QString("C:\\Windows\\x.exe"));
    }

    void cyrillicNamesCrossInBothDirections() {
        win32::TemporaryPc pc;
        pc.write('C', "Документы/список.fdb", "FILETSIL");
        const QString windows = QString::fromUtf8("C:\\Документы\\список.fdb");
        QFile file(hostFile(windows));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("FILETSIL"));
        QCOMPARE(windowsFile(file.fileName()), windows);
    }

    // Qt's file classes made on a Windows path reach the same host file.
    void qtFileClassesTakeAWindowsPath() {
        win32::TemporaryPc pc;
        pc.write('C', "t/x.exe", "MZ");
        // The file is written through one spelling and read back through another ("c:\\T\\Y.TXT"),
        // so both must reach the same host file.
        PcFile<QSaveFile> written("C:\\\\t\\y.txt");
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("text");
        QVERIFY(written.commit());
        PcFile<QFile> read("c:\\T\\Y.TXT");
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("text"));
        // Listing the Windows folder shows both the file the PC wrote and the one written through
        // QSaveFile.
        QCOMPARE(PcFile<QDir>("C:\\t").entryList(QDir::Files), (QStringList{"x.exe", "y.txt"}));
        QCOMPARE(PcFile<QFileInfo>("C:\\t\\x.exe").size(), 2);
    }

    void aHostFileOutsideThePcHasNoWindowsPath() {
        win32::TemporaryPc pc;
        QCOMPARE(windowsFile("/etc/hostname"), QString());
        // An empty Windows path maps to an empty host path.
        QCOMPARE(hostFile(""), QString());
    }
};

TAVREL_GUI_TEST_MAIN(HostFileTest)
#include "host_file_test.moc"
