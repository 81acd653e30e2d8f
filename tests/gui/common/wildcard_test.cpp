/*
 * Checks how wildcard masks turn into regular expression text, and how the filter and the
 * selection match names against a mask. Each check is data-driven: its _data slot builds named
 * rows, and the slot of the same name runs once per row with the values fetched by QFETCH. The
 * filter matches a mask anywhere in a name, while the selection needs the whole name to match.
 * Both ignore case.
 */
#include "gui_test_main.h"
#include "wildcard.h"

class WildcardTest : public QObject {
    Q_OBJECT
private slots:
    void masksBecomeExpressions_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expression");
        // Each row pairs a mask with the exact expression text expected. The C++ escapes double
        // every backslash, so "\\." here stands for the two characters backslash and dot.
        QTest::newRow("star") << "*.dll"
                              << ".*\\.dll";
        QTest::newRow("question") << "a?c"
                                  << "a.c";
        QTest::newRow("plus") << "a+b"
                              << "a\\+b";
        // Inside a set, '!' is kept as it is rather than turned into '^', a ']' right after '['
        // stays a member, and a backslash is doubled. A ']' outside any set, or a '[' never
        // closed, is copied unchanged.
        QTest::newRow("bang in set") << "[!x]"
                                     << "[!x]";
        QTest::newRow("negated set") << "[^x]*"
                                     << "[^x].*";
        QTest::newRow("bracket first in set") << "[]a]"
                                              << "[]a]";
        QTest::newRow("backslash in set") << "[\\]"
                                          << "[\\\\]";
        QTest::newRow("specials") << "$()+.\\^{|}"
                                  << "\\$\\(\\)\\+\\.\\\\\\^\\{\\|\\}";
        QTest::newRow("lone bracket") << "a]"
                                      << "a]";
        QTest::newRow("unclosed set") << "[ab"
                                      << "[ab";
        QTest::newRow("empty") << ""
                               << "";
    }
    void masksBecomeExpressions() {
        QFETCH(QString, mask);
        QFETCH(QString, expression);
        QCOMPARE(wildcardToRegExp(mask), expression);
    }

    void theFilterFindsTheMaskAnywhereTheSelectionWantsItWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("fits");
        // passes is the filter's answer and fits is the selection's. "a.dll.bak" passes "*.dll"
        // but does not fit it, and an empty mask passes "anything" without fitting it.
        QTest::newRow("exact") << "a.dll"
                               << "*.dll" << true << true;
        QTest::newRow("other case") << "A.DLL"
                                    << "*.dll" << true << true;
        QTest::newRow("inside") << "a.dll.bak"
                                << "*.dll" << true << false;
        QTest::newRow("literal plus") << "xa+by"
                                      << "a+b" << true << false;
        QTest::newRow("plus is no repeat") << "aab"
                                           << "a+b" << false << false;
        QTest::newRow("empty mask") << "anything"
                                    << "" << true << false;
        QTest::newRow("negated set") << "b.txt"
                                     << "[^a]*" << true << true;
    }
    void theFilterFindsTheMaskAnywhereTheSelectionWantsItWhole() {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(bool, passes);
        QFETCH(bool, fits);
        QCOMPARE(passesFilter(name, mask), passes);
        QCOMPARE(fitsMask(name, mask), fits);
    }
};

TAVREL_GUI_TEST_MAIN(WildcardTest)
#include "wildcard_test.moc"
