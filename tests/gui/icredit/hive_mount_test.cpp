// Names of hive files compared as the same file: the check asks this for every entry against
// the current user's hive file.
#include "gui_test_main.h"
#include "hive_mount.h"

class HiveMountTest : public QObject {
    Q_OBJECT

private slots:
    void namesOfTheSameFile_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        // The hive path every row but the sign, Cyrillic and beyond-ASCII rows starts from.
        const QString hive = "C:\\Users\\Administrator\\ntuser.dat";
        QTest::newRow("same text") << hive << hive << true;
        QTest::newRow("letter case") << hive << "c:\\USERS\\administrator\\NTUSER.DAT" << true;
        QTest::newRow("slashes") << hive << "C:/Users/Administrator/ntuser.dat" << true;
        // Runs of either separator at the end are ignored, so three trailing separators match a
        // single one.
        QTest::newRow("trailing separators") << hive + "\\/\\" << hive + "/" << true;
        // A lone separator and an empty name count as the same file.
        QTest::newRow("separators only") << "\\"
                                         << "" << true;
        QTest::newRow("a letter more") << hive << hive + "x" << false;
        QTest::newRow("a letter less") << hive << hive.chopped(1) << false;
        // A separator in place of the dot inside a name makes a different file.
        QTest::newRow("a separator inside")
            << hive << "C:\\Users\\Administrator\\ntuser\\dat" << false;
        // A registry place is never taken for the hive file.
        QTest::newRow("a system place") << hive << "HKEY_LOCAL_MACHINE\\Software" << false;
        // Next to the ASCII letters, not letters themselves.
        QTest::newRow("signs next to the letters") << "C:\\@[.dat"
                                                   << "C:\\`{.dat" << false;
        // Case folding reaches beyond ASCII: Cyrillic letters match across case, even with the
        // other separator.
        QTest::newRow("cyrillic case") << "C:\\Users\\Админ\\ntuser.dat"
                                       << "c:/users/АДМИН/NTUSER.DAT" << true;
        // A different letter at the same position does not match.
        QTest::newRow("cyrillic letter") << "C:\\Users\\Админ\\ntuser.dat"
                                         << "C:\\Users\\Адмio\\ntuser.dat" << false;
        // One extra non-ASCII letter at the end makes the names differ.
        QTest::newRow("a letter beyond ASCII more")
            << "C:\\hive.dat" << QString("C:\\hive.dat") + QChar(0x0416) << false;
        // Lower-cased, the capital I with a dot becomes two characters.
        QTest::newRow("a letter that lower-cases to two")
            << QString("C:\\") + QChar(0x0130) + ".dat" << QString("c:\\i") + QChar(0x0307) + ".DAT"
            << true;
    }

    void namesOfTheSameFile() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        // Each row is checked in both argument orders, so sameHiveFile must give the same answer
        // either way round.
        QCOMPARE(sameHiveFile(first, second), same);
        QCOMPARE(sameHiveFile(second, first), same);
    }
};

TAVREL_GUI_TEST_MAIN(HiveMountTest)
#include "hive_mount_test.moc"
