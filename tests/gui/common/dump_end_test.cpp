// The end of a dump found however the dump is cut into reads, by both tools' rules.
#include "dump_end.h"
#include "gui_test_main.h"

namespace {

// After which piece the end was first reached; -1 when it never was.
int firstEnd(const DumpEndRule& rule, const QList<QByteArray>& pieces) {
    // Each call makes its own DumpEnd from the rule, so two calls never share one object.
    const std::unique_ptr<DumpEnd> end = rule();
    QByteArray dump;
    for (int i = 0; i < pieces.size(); ++i) {
        // The rule is always shown the whole dump read so far, not just the newest piece. With
        // pieces {left(cut), mid(cut)}, the result is 0 when the first piece already holds the end
        // and 1 when only the whole dump does.
        dump += pieces[i];
        if (end->reached(dump))
            return i;
    }
    return -1;
}

// Two blocks, each ended by an empty CR LF line. Cutting off its last byte leaves the end
// unreached (row "icfiles no end yet"), so blankLinesDumpEnd(2) reaches the end only at the final
// byte.
const QByteArray icfilesDump =
    "VolNo;FS Type\r\n1;NTFS\r\n\r\nFileNo;VolNo;Filename\r\n0;1;a\r\n\r\n";
// Three blocks, then the empty line of the dump command.
const QByteArray icregsDump = "VolNo;FS\r\n1;NTFS\r\n\r\nFileNo;VolNo;Filename\r\n1;1;x\r\n\r\n"
                              "RecNo;FileNo;Key;Value\r\n1;1;k;v\r\n\r\n";

} // namespace

class DumpEndTest : public QObject {
    Q_OBJECT
private slots:
    void wholeDumps_data() {
        QTest::addColumn<bool>("icregs");
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<bool>("reached");
        QTest::newRow("icfiles crlf") << false << icfilesDump << true;
        QTest::newRow("icfiles lf") << false << QByteArray("V\n1\n\nF\n0\n\n") << true;
        QTest::newRow("icfiles one block") << false << QByteArray("V\r\n1\r\n\r\n") << false;
        QTest::newRow("icfiles no end yet") << false << icfilesDump.chopped(1) << false;
        // Three blank lines are expected not to count as reaching the two-blank-line end.
        QTest::newRow("icfiles three blank lines")
            << false << QByteArray("V\n\nF\n\nX\n\n") << false;
        QTest::newRow("icfiles empty") << false << QByteArray() << false;
        QTest::newRow("icregs whole") << true << icregsDump << true;
        // Two blocks hold only two LF CR pairs, one short of the three the rule needs.
        QTest::newRow("icregs two blocks") << true << icfilesDump << false;
        // Line ends without CR hold no LF CR pair at all.
        QTest::newRow("icregs lf only") << true << QByteArray("V\n\nF\n\nR\n\n") << false;
        // Dropping the final CR LF leaves the dump ending in LF with no CR after it, so the third
        // pair is never whole.
        QTest::newRow("icregs last cr missing") << true << icregsDump.chopped(2) << false;
        // An appended CR LF makes a fourth LF CR pair, and the whole dump is then expected not to
        // reach the end.
        QTest::newRow("icregs four pairs") << true << icregsDump + "\r\n" << false;
        QTest::newRow("icregs empty") << true << QByteArray() << false;
    }
    void wholeDumps() {
        QFETCH(bool, icregs);
        QFETCH(QByteArray, dump);
        QFETCH(bool, reached);
        // Rows marked icregs use the three-LF-CR-pairs rule; the others use the two-blank-lines
        // rule.
        const DumpEndRule rule = icregs ? lineFeedCarriageReturnDumpEnd(3) : blankLinesDumpEnd(2);
        // The whole dump is one piece, so a reached end can only be found after piece 0.
        QCOMPARE(firstEnd(rule, {dump}), reached ? 0 : -1);
    }

    void everyCutGivesTheSameEnd_data() {
        QTest::addColumn<bool>("icregs");
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<int>("endsAt");
        QTest::newRow("icfiles") << false << icfilesDump << int(icfilesDump.size());
        // The third pair is whole at the dump's last CR but one.
        QTest::newRow("icregs") << true << icregsDump << int(icregsDump.size() - 1);
    }
    void everyCutGivesTheSameEnd() {
        QFETCH(bool, icregs);
        QFETCH(QByteArray, dump);
        QFETCH(int, endsAt);
        const DumpEndRule rule = icregs ? lineFeedCarriageReturnDumpEnd(3) : blankLinesDumpEnd(2);
        // The cuts run from 0 (an empty first piece) to the dump's size (an empty second piece),
        // so every split point is tried.
        for (int cut = 0; cut <= dump.size(); ++cut) {
            const int end = firstEnd(rule, {dump.left(cut), dump.mid(cut)});
            // For cuts before endsAt, a result of 1 also proves that the joined dump still reaches
            // the end.
            QCOMPARE(end, cut >= endsAt ? 0 : 1);
        }
        QList<QByteArray> bytes;
        for (char c : dump)
            bytes << QByteArray(1, c);
        // With one byte per piece, the end shows after the piece at index endsAt - 1, once endsAt
        // bytes are in. For icfiles, endsAt is the dump's size, so the end comes at the last byte.
        QCOMPARE(firstEnd(rule, bytes), endsAt - 1);
    }
};

TAVREL_GUI_TEST_MAIN(DumpEndTest)
#include "dump_end_test.moc"
