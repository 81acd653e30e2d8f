// The end of a dump found however the dump is cut into reads.
#include "dump_end.h"
#include "gui_test_main.h"

namespace {

// Whether the end is reached after the last piece, and after which piece it was first reached.
int firstEnd(const QList<QByteArray>& pieces) {
    DumpEnd end;
    QByteArray dump;
    for (int i = 0; i < pieces.size(); ++i) {
        dump += pieces[i];
        // The same DumpEnd is given the whole dump so far after each piece, so its answer must not
        // depend on where the reads were cut.
        if (end.reached(dump))
            return i;
    }
    return -1;
}

const QByteArray crlfDump = "VolNo;FS Type\r\n1;NTFS\r\n\r\nFileNo;VolNo;Filename\r\n0;1;a\r\n\r\n";

} // namespace

class DumpEndTest : public QObject {
    Q_OBJECT
private slots:
    void wholeDumps_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<bool>("reached");
        // CRLF and LF dumps of two blocks, each closed by an empty line, reach the end. One block,
        // a dump short of its last byte, three blocks or nothing at all do not.
        QTest::newRow("crlf") << crlfDump << true;
        QTest::newRow("lf") << QByteArray("V\n1\n\nF\n0\n\n") << true;
        QTest::newRow("one block") << QByteArray("V\r\n1\r\n\r\n") << false;
        QTest::newRow("no end yet") << crlfDump.left(crlfDump.size() - 1) << false;
        QTest::newRow("three blank lines") << QByteArray("V\n\nF\n\nX\n\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void wholeDumps() {
        QFETCH(QByteArray, dump);
        QFETCH(bool, reached);
        QCOMPARE(firstEnd({dump}), reached ? 0 : -1);
    }

    void everyCutGivesTheSameEnd() {
        for (int cut = 0; cut <= crlfDump.size(); ++cut) {
            // When cut equals the size, the second piece is empty and the end comes after piece 0.
            // Otherwise it comes only after piece 1, including cut 0, where the first piece is
            // empty.
            const int end = firstEnd({crlfDump.left(cut), crlfDump.mid(cut)});
            QCOMPARE(end, cut == crlfDump.size() ? 0 : 1);
        }
        QList<QByteArray> bytes;
        for (char c : crlfDump)
            bytes << QByteArray(1, c);
        // Fed one byte at a time, the end is first reached with the final byte, at index size - 1.
        QCOMPARE(firstEnd(bytes), crlfDump.size() - 1);
    }
};

TAVREL_GUI_TEST_MAIN(DumpEndTest)
#include "dump_end_test.moc"
