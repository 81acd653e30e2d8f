#include "gui_test_main.h"
#include "split_csv_line.h"

class SplitCsvLineTest : public QObject {
    Q_OBJECT
private slots:
    void splitsAtSemicolonsOutsideQuotes_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("quoted separator") << "A;\"B;C\";D" << QStringList{"A", "B;C", "D"};
        QTest::newRow("doubled quotes") << "\"x\"\"y\"" << QStringList{"x\"y"};
        QTest::newRow("no separator") << "abc" << QStringList{"abc"};
        QTest::newRow("empty line") << "" << QStringList{""};
        QTest::newRow("trailing separator") << "a;b;" << QStringList{"a", "b", ""};
        QTest::newRow("empty fields kept") << ";;" << QStringList{"", "", ""};
        QTest::newRow("lone quote") << "a;\";b" << QStringList{"a;\"", "b"};
        QTest::newRow("lone quote field") << "\"" << QStringList{""};
        QTest::newRow("four quotes") << "a\"\"\"\"b" << QStringList{"a\"\"b"};
        QTest::newRow("quoted empty") << "\"\";x" << QStringList{"", "x"};
        QTest::newRow("quoted fields among plain ones")
            << "a;\"b\";\"c;d\";;\"e\"\"f;\"" << QStringList{"a", "b", "c;d", "", "e\"f;"};
        QTest::newRow("not trimmed") << " a ; b " << QStringList{" a ", " b "};
        QTest::newRow("dump line")
            << "3;1;\"\\Windows\\a;b.exe\"\r" << QStringList{"3", "1", "\"\\Windows\\a;b.exe\"\r"};
    }
    void splitsAtSemicolonsOutsideQuotes() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(splitCsvLine(line), fields);
    }
};

TAVREL_GUI_TEST_MAIN(SplitCsvLineTest)
#include "split_csv_line_test.moc"
