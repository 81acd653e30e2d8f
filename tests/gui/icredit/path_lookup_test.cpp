/*
 * Checks PathLookup against QStringList::contains with Qt::CaseInsensitive as the reference. Each
 * data row pairs a listed path with an asked one, and the lookup's answer must equal the
 * reference's. A Key built from a one-character prefix key plus the rest must give back the path,
 * hash like a Key of the whole path and be found alike. A bulk run over 2000 paths and an empty
 * list complete the checks.
 */
#include "gui_test_main.h"
#include "path_lookup.h"

class PathLookupTest : public QObject {
    Q_OBJECT

private slots:
    // The look-up must find exactly what the case-insensitive comparison of a list finds: the
    // marks would otherwise differ between the tree and the rest of the window.
    void findsWhatACaseInsensitiveComparisonFinds_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("asked");
        // Paths join root, key and value with a NUL character, so "key against value" differs only
        // by a trailing NUL.
        const QChar nul(0);
        // These two letters lie outside the basic plane, so each is a surrogate pair in a QString.
        const QString deseretCapital = QString::fromUcs4(U"\U00010400");
        const QString deseretSmall = QString::fromUcs4(U"\U00010428");
        QTest::newRow("same") << "HKEY_CURRENT_USER" + QString(nul) + "Soft"
                              << "HKEY_CURRENT_USER" + QString(nul) + "Soft";
        QTest::newRow("latin case") << "HKEY_LOCAL_MACHINE\\Software" + QString(nul) + "Foo"
                                    << "hkey_local_machine\\SOFTWARE" + QString(nul) + "fOO";
        QTest::newRow("cyrillic case") << "C:\\hives\\user.dat" + QString(nul) + "Ключ"
                                       << "c:\\HIVES\\USER.DAT" + QString(nul) + "КЛЮЧ";
        QTest::newRow("value part") << "HKEY_CURRENT_USER" + QString(nul) + "K" + nul + "Start"
                                    << "HKEY_CURRENT_USER" + QString(nul) + "K" + nul + "START";
        QTest::newRow("other key") << "HKEY_CURRENT_USER" + QString(nul) + "Soft"
                                   << "HKEY_CURRENT_USER" + QString(nul) + "Soft2";
        QTest::newRow("key against value") << "HKEY_CURRENT_USER" + QString(nul) + "K"
                                           << "HKEY_CURRENT_USER" + QString(nul) + "K" + nul;
        // The expected answer for rows such as this one comes from the reference comparison alone,
        // whatever it decides for ß against SS.
        QTest::newRow("sharp s against ss")
            << QStringLiteral("Straße") << QStringLiteral("STRASSE");
        QTest::newRow("outside the basic plane") << "K" + deseretCapital << "k" + deseretSmall;
        QTest::newRow("the ends of the alphabet") << "AZaz@[`{"
                                                  << "azAZ@[`{";
        // '@' and '[' sit just before and after 'A'-'Z', and '`' and '{' just before and after
        // 'a'-'z'. Each pair differs by 0x20, as a letter's two cases do.
        QTest::newRow("signs next to the letters") << "@["
                                                   << "`{";
        QTest::newRow("latin-1 case") << QStringLiteral("K\u00c9y") << QStringLiteral("k\u00e9Y");
        // A high surrogate with no low one follows, so the letter after it must still be compared
        // on its own.
        QTest::newRow("a lone surrogate")
            << QString(QChar(0xd801)) + "a" << QString(QChar(0xd801)) + "A";
    }
    void findsWhatACaseInsensitiveComparisonFinds() {
        QFETCH(QString, listed);
        QFETCH(QString, asked);
        const QStringList paths{QStringLiteral("HKEY_CURRENT_USER"), listed};
        QCOMPARE(PathLookup(paths).contains(asked), paths.contains(asked, Qt::CaseInsensitive));
        QCOMPARE(PathLookup(paths).contains(listed), true);
        // A path formed from a prefix's key hashes as the whole path does.
        const PathLookup::Key joined(PathLookup::Key(asked.left(1)), asked.mid(1));
        QCOMPARE(joined.path(), asked);
        QCOMPARE(joined.hash, PathLookup::Key(asked).hash);
        QCOMPARE(PathLookup(paths).contains(joined), paths.contains(asked, Qt::CaseInsensitive));
    }

    // A list's worth of paths: each is found in another letter case, and a path that differs
    // from one of them by a letter is not.
    void findsEachOfManyPaths() {
        QStringList paths;
        for (int i = 0; i < 2000; ++i)
            paths << QString("HKEY_LOCAL_MACHINE\\Software%1bench\\k%2").arg(QChar(0)).arg(i);
        const PathLookup lookup(paths);
        for (const QString& path : paths) {
            QVERIFY(lookup.contains(path.toLower()));
            // Appending 'x' yields a path that is not in the list, since every listed path ends in
            // a digit.
            QVERIFY(!lookup.contains(path + 'x'));
        }
    }

    void anEmptyListHoldsNothing() {
        // The empty string is not found either, so an empty list matches nothing at all.
        QVERIFY(!PathLookup(QStringList()).contains(QString()));
        QVERIFY(!PathLookup(QStringList()).contains(QStringLiteral("HKEY_CURRENT_USER")));
    }
};

TAVREL_GUI_TEST_MAIN(PathLookupTest)
#include "path_lookup_test.moc"
