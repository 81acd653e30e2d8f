/*
 * Checks the CSV splitting functions against one table of lines and their fields, and checks that
 * the two ways of getting fields agree. splitCsvLine returns unquoted fields at once.
 * splitAtCsvSeparators gives views into the line, and appendUnquotedCsvField unquotes each view
 * onto a text. Further tests check that a reused parts vector is refilled rather than extended,
 * that unquoting appends to the text it is given, and that quoted empty fields come out as empty,
 * not null, texts.
 */
#include "gui_test_main.h"
#include "split_csv_line.h"

#include <vector>

class SplitCsvLineTest : public QObject {
    Q_OBJECT
private slots:
    void splitsAtSemicolonsOutsideQuotes_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("quoted separator") << "A;\"B;C\";D" << QStringList{"A", "B;C", "D"};
        QTest::newRow("doubled quotes") << "\"x\"\"y\"" << QStringList{"x\"y"};
        QTest::newRow("no separator") << "abc" << QStringList{"abc"};
        // An empty line still yields one field, an empty one.
        QTest::newRow("empty line") << "" << QStringList{""};
        // A separator at the end adds an empty last field.
        QTest::newRow("trailing separator") << "a;b;" << QStringList{"a", "b", ""};
        QTest::newRow("empty fields kept") << ";;" << QStringList{"", "", ""};
        // The single quote has no partner, and the separator before it is expected not to split.
        QTest::newRow("lone quote") << "a;\";b" << QStringList{"a;\"", "b"};
        QTest::newRow("lone quote field") << "\"" << QStringList{""};
        QTest::newRow("four quotes") << "a\"\"\"\"b" << QStringList{"a\"\"b"};
        QTest::newRow("quoted empty") << "\"\";x" << QStringList{"", "x"};
        QTest::newRow("quoted fields among plain ones")
            << "a;\"b\";\"c;d\";;\"e\"\"f;\"" << QStringList{"a", "b", "c;d", "", "e\"f;"};
        QTest::newRow("not trimmed") << " a ; b " << QStringList{" a ", " b "};
        QTest::newRow("dump line")
            << "3;1;\"\\Windows\\a;b.exe\"\r" << QStringList{"3", "1", "\"\\Windows\\a;b.exe\"\r"};
        QTest::newRow("carriage return after a quoted field")
            << "1;\"a;b\";\"c\"\r" << QStringList{"1", "a;b", "\"c\"\r"};
        QTest::newRow("cyrillic") << QStringLiteral("Ключ;\"Знач;ение\"")
                                  << QStringList{QStringLiteral("Ключ"),
                                                 QStringLiteral("Знач;ение")};
        QTest::newRow("NUL inside a field")
            << QString::fromLatin1("a\0b;c", 5) << QStringList{QString::fromLatin1("a\0b", 3), "c"};
        QTest::newRow("quote inside a plain field") << "a\"b;c" << QStringList{"a\"b", "c"};
        QTest::newRow("three quotes") << "\"\"\"" << QStringList{"\""};
        // With one unmatched quote, the two separators before it are expected not to split, and
        // the whole line is one field.
        QTest::newRow("odd quotes hide the separators before them")
            << "1;2;\"x" << QStringList{"1;2;\"x"};
    }
    void splitsAtSemicolonsOutsideQuotes() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(splitCsvLine(line), fields);
    }

    // The parts viewed inside the line, unquoted one by one, are the fields of the copying form,
    // and the viewed parts are the copied ones.
    void viewedPartsGiveTheSameFields_data() { splitsAtSemicolonsOutsideQuotes_data(); }
    void viewedPartsGiveTheSameFields() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        std::vector<QStringView> parts;
        // The overload that takes a vector fills it with views into line, not with copies.
        splitAtCsvSeparators(QStringView(line), parts);
        QStringList viewed, unquoted;
        for (const QStringView& part : parts) {
            // Every view must lie inside the line's own storage, which shows that the parts point
            // into the line rather than into copies.
            QVERIFY(part.data() >= line.constData() &&
                    part.data() + part.size() <= line.constData() + line.size());
            viewed << part.toString();
            QString text;
            appendUnquotedCsvField(part, text);
            unquoted << text;
        }
        // The viewed parts must equal what the QString overload returns for the same line.
        QCOMPARE(viewed, splitAtCsvSeparators(line));
        QCOMPARE(unquoted, fields);
    }

    // A reader of many lines hands the same storage to every split: nothing of a longer line
    // before may stay in it.
    void eachSplitFillsThePartsAfresh() {
        const QString longer = "a;b;\"c;d\";e";
        const QString shorter = "f";
        // One vector serves both lines, as it would for every line a reader splits.
        std::vector<QStringView> parts;
        splitAtCsvSeparators(QStringView(longer), parts);
        QCOMPARE(parts.size(), std::size_t(4));
        splitAtCsvSeparators(QStringView(shorter), parts);
        // After the four-part line, the one-field line must leave exactly one part, with nothing
        // kept from before.
        QCOMPARE(parts.size(), std::size_t(1));
        QCOMPARE(parts[0].toString(), shorter);
        // The part points at the shorter line's own characters, not at old storage.
        QCOMPARE(parts[0].data(), shorter.constData());
    }

    void unquotingAppendsToWhatTheTextHolds() {
        // The text starts with "k" and a NUL, two characters long, to show that appending keeps
        // all of what it already held.
        QString text = QString::fromLatin1("k\0", 2);
        appendUnquotedCsvField(u"\"a\"\"b;c\"", text);
        // The field's outer quotes are dropped and its doubled quote becomes one, so seven
        // characters follow: k, NUL, a, ", b, ;, c.
        QCOMPARE(text, QString::fromLatin1("k\0a\"b;c", 7));
        appendUnquotedCsvField(u"\"\"", text);
        // A quoted empty field appends nothing.
        QCOMPARE(text, QString::fromLatin1("k\0a\"b;c", 7));
    }

    // A quoted empty field is an empty text like a plain empty field, not a null text.
    void aQuotedEmptyFieldIsNoNullText() {
        // Both the quoted empty field and the lone quote must give non-null texts.
        QVERIFY(!unquoteCsvField("\"\"").isNull());
        QVERIFY(!unquoteCsvField("\"").isNull());
        QVERIFY(!splitCsvLine("a;\"\"").at(1).isNull());
    }
};

TAVREL_GUI_TEST_MAIN(SplitCsvLineTest)
#include "split_csv_line_test.moc"
