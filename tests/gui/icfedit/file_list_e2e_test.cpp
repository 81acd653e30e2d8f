/*
 * Drives FileList against the real icfiles, with a fresh temporary PC for each test and the
 * icfiles.bat folder put at the front of PATH once in initTestCase. A list goes through load, then
 * addFile or removeRecord, then finish, which writes it; the next load shows what icfiles stored.
 * FileList keeps its failures in errors until they are cleared, so each step is checked against an
 * empty list, and an expected failure is followed by clear(). Further tests cover Cyrillic list
 * names under a UTF-8 and a C host locale, and a file with a registry header refused on load.
 */
#include "file_list.h"
#include "gui_test_main.h"

#include <QFile>

#include <win32_testing.hpp>

// The front end against the real icfiles, through the icfiles.bat installed beside the editor,
// on a fresh PC.
class FileListE2eTest : public QObject {
    Q_OBJECT
private slots:
    // Prepended so that this icfiles.bat is found before any other on PATH.
    void initTestCase() { qputenv("PATH", QByteArray(ICFILES_BAT_DIR) + ':' + qgetenv("PATH")); }

    void openAddSaveReloadRemove() {
        win32::TemporaryPc pc;
        pc.write('C', "Windows/notepad.exe", "MZ notepad");
        pc.write('C', "Lists/readme.txt", "lists live here");
        // The readme write creates C:\Lists, but the list file itself does not exist yet, and
        // loading it must succeed with no records.
        const QString listFile = "C:\\Lists\\e2e.fdb";
        // Device name under which records of drive C are keyed.
        const QString c = "\\Device\\HarddiskVolume1";

        FileList list;
        QVERIFY(!list.duplicatedSerials);
        list.load(listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        QVERIFY(list.records.isEmpty());

        list.addFile("C:\\\\Windows\\notepad.exe", listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        QVERIFY2(list.finish(), qPrintable(list.errors.join('|')));

        list.load(listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        // One addition gives exactly one record number for the path; removeRecord uses it below.
        const QList<quint32> numbers = list.recordNumbers(c, "Windows\\notepad.exe");
        QCOMPARE(numbers.size(), 1);
        QCOMPARE(list.records.value({c, "Windows\\notepad.exe"}).fsKind, int(FsNtfs));
        // The NTFS volume's charset is reported as N/A, keyed by the serial icfiles prints for it.
        QCOMPARE(list.charsets.value("3C5E1A2B7D9F0468"), QString("N/A"));

        // Adding an absent file must raise errors; they are cleared so the later checks start
        // empty.
        list.addFile("C:\\\\Windows\\missing.exe", listFile);
        QVERIFY(!list.errors.isEmpty());
        list.errors.clear();

        list.removeRecord(numbers[0], listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        QVERIFY2(list.finish(), qPrintable(list.errors.join('|')));
        list.load(listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        // After the removal, the reloaded list holds nothing, mounted or unmounted.
        QVERIFY(list.records.isEmpty());
        QVERIFY(list.unmountedRecords.isEmpty());
    }

    // The list's name reaches icfiles as the PC's ANSI code page has it, whether the host's
    // locale is UTF-8 (the tool's start-up converts UTF-8 arguments) or not; "Сё" in CP1251 is
    // also valid UTF-8, and still names the same file.
    void aListWithACyrillicNameIsTheFileIcfilesWrites_data() {
        QTest::addColumn<QByteArray>("hostLocale");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        for (const QByteArray& locale : {QByteArray("C.UTF-8"), QByteArray("C")}) {
            // Each name is run under both locales, and the row name joins the locale and the name.
            QTest::newRow(locale + " Списки")
                << locale << QString::fromUtf8("Списки") << QString::fromUtf8("список.fdb");
            QTest::newRow(locale + " Сё")
                << locale << QString("Lists") << QString::fromUtf8("Сё.fdb");
        }
    }

    void aListWithACyrillicNameIsTheFileIcfilesWrites() {
        QFETCH(QByteArray, hostLocale);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        // LC_ALL and LC_CTYPE would override LANG, so they are removed and LANG alone sets the
        // host locale; its old value is put back at the end.
        const QByteArray savedLocale = qgetenv("LANG");
        qunsetenv("LC_ALL");
        qunsetenv("LC_CTYPE");
        qputenv("LANG", hostLocale);
        win32::TemporaryPc pc;
        pc.write('C', "Windows/notepad.exe", "MZ notepad");
        pc.write('C', (folder + "/readme.txt").toStdString(), "lists live here");
        const QString listFile = "C:\\" + folder + "\\" + name;

        FileList list;
        list.load(listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        list.addFile("C:\\\\Windows\\notepad.exe", listFile);
        QVERIFY2(list.errors.isEmpty(), qPrintable(list.errors.join('|')));
        QVERIFY2(list.finish(), qPrintable(list.errors.join('|')));
        // The file must exist on the host under exactly the requested name, proving the name
        // icfiles wrote is the one the list asked for.
        QVERIFY(QFile::exists(
            QString::fromStdString(pc.host('C', (folder + "/" + name).toStdString()))));
        list.load(listFile);
        QCOMPARE(list.records.size(), 1);
        qputenv("LANG", savedLocale);
    }

    void aRegistryListIsRefusedBeforeIcfilesRuns() {
        win32::TemporaryPc pc;
        pc.write('C', "Lists/keys.rdb", "REGISTRY and more");
        FileList list;
        // A file starting with REGISTRY is rejected at its header: first the format error, then
        // the failure to start initialization.
        list.load("C:\\Lists\\keys.rdb");
        QCOMPARE(list.errors, (QStringList{"Invalid file format",
                                           "Error while starting database initialization"}));
    }
};

TAVREL_GUI_TEST_MAIN(FileListE2eTest)
#include "file_list_e2e_test.moc"
