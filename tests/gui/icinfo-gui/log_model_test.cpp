/*
 * Checks TpmLogTreeModel over a fake icinfo: the headers of each log type, how a record's line is
 * split into columns and its message trimmed, the placeholder of a row not yet loaded, the span of
 * a stored record's dataChanged, and the item-model rules. Each model is built with wokenOnly
 * timing, so any record that arrives shows that the model's own request woke the loader. Rows are
 * awaited through waitForRecord on the model's reader before their data is read.
 */
#include "TpmLogTreeModel.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <win32_testing.hpp>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The main log's header line with its CRLF end, put before the hand-written record lines of a
// page.
const QByteArray mainHeader = "Record number;Session ID;Record Date;Record Time;AUM ID;Last name;"
                              "First name;Fathers name;Login;Message text\r\n";

} // namespace

class LogModelTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    void headersFollowTheLogType() {
        TpmLogTreeModel main(MainLog, 0, nullptr, wokenOnly);
        TpmLogTreeModel integrity(IntegrityLog, 0, nullptr, wokenOnly);
        QStringList mainHeaders;
        for (int section = 0; section < main.columnCount(); ++section)
            mainHeaders << main.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(mainHeaders,
                 QStringList({"Record number", "Session ID", "Record Date", "Record Time", "AUM ID",
                              "Last name", "First name", "Fathers name", "Login", "Message text"}));
        QCOMPARE(integrity.columnCount(), 2);
        QCOMPARE(integrity.headerData(1, Qt::Horizontal).toString(), QString("Message text"));
        // Section 10 lies past the last of the ten columns; vertical headers and roles other than
        // the display role also give an empty QVariant.
        QCOMPARE(main.headerData(10, Qt::Horizontal), QVariant());
        QCOMPARE(main.headerData(0, Qt::Vertical), QVariant());
        QCOMPARE(main.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
        // A total of 0 gives no rows.
        QCOMPARE(main.rowCount(), 0);
    }

    void messagesLoseTheirRecordNumber_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("integrityShown");
        // The main log drops a bracketed record number, the quotes and the outer spaces, and an
        // opening bracket with no close loses only the bracket; the integrity log keeps the number
        // and drops only the quotes and the outer spaces.
        QTest::newRow("number") << QByteArray("[00012]: Text ") << "Text"
                                << "[00012]: Text";
        QTest::newRow("no closing") << QByteArray("[abc") << "abc"
                                    << "[abc";
        QTest::newRow("no number") << QByteArray("  plain  ") << "plain"
                                   << "plain";
        QTest::newRow("quoted") << QByteArray("\"[00001]: a;b\"") << "a;b"
                                << "[00001]: a;b";
    }
    void messagesLoseTheirRecordNumber() {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QFETCH(QString, integrityShown);
        // The message is the tenth field, column 9; the quoted row shows that its semicolon does
        // not split it.
        fake_->setOutput(pageArguments(MainLog, 0, 1),
                         mainHeader + "0;1;02/09/2019;09:15;0C;L;F;P;login;" + message + "\r\n");
        fake_->setOutput(pageArguments(IntegrityLog, 0, 1),
                         "Record number;Message text\r\n0;" + message + "\r\n");
        // A total of 1 makes the only page -s 0 -c 1, which matches the output set above.
        TpmLogTreeModel main(MainLog, 1, nullptr, wokenOnly);
        QVERIFY(waitForRecord(main.reader(), 0));
        QCOMPARE(main.data(main.index(0, 9), Qt::DisplayRole).toString(), shown);
        QCOMPARE(main.data(main.index(0, 8), Qt::DisplayRole).toString(), QString("login"));
        TpmLogTreeModel integrity(IntegrityLog, 1, nullptr, wokenOnly);
        QVERIFY(waitForRecord(integrity.reader(), 0));
        QCOMPARE(integrity.data(integrity.index(0, 1), Qt::DisplayRole).toString(), integrityShown);
    }

    void aRecordNotLoadedShowsLoadingAndQueuesItsPageOnce() {
        setLog(*fake_, MainLog, 3);
        fake_->hold(pageArguments(MainLog, 0, 3));
        // The page is held, so row 1 is read before any record has arrived.
        TpmLogTreeModel model(MainLog, 3, nullptr, wokenOnly);
        // Column 0 of a row not yet loaded shows the loading text, the other nine columns show
        // nothing, and there is no tooltip.
        QCOMPARE(model.data(model.index(1, 0), Qt::DisplayRole).toString(),
                 QString("Loading data..."));
        for (int column = 1; column < 10; ++column)
            QCOMPARE(model.data(model.index(1, column), Qt::DisplayRole), QVariant());
        QCOMPARE(model.data(model.index(2, 0), Qt::ToolTipRole), QVariant());
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        fake_->release();
        QVERIFY(waitForRecord(model.reader(), 2));
        // Reading rows 1 and 2, and each of row 1's columns, queued the page 0..2 only once: one
        // run in all.
        QCOMPARE(fake_->runs().size(), 1);
    }

    void shortAndLongLinesFillTheirColumns() {
        fake_->setOutput(pageArguments(MainLog, 0, 2),
                         mainHeader + "0;1;2;3;4\r\n1;a;b;c;d;e;f;g;h;[1]: i;extra\r\n");
        // Row 0 has five fields and row 1 has eleven; the missing fields come back empty, the
        // extra field is dropped, and there are still ten columns.
        TpmLogTreeModel model(MainLog, 2, nullptr, wokenOnly);
        QVERIFY(waitForRecord(model.reader(), 1));
        QCOMPARE(model.data(model.index(0, 4), Qt::DisplayRole).toString(), QString("4"));
        QCOMPARE(model.data(model.index(0, 5), Qt::DisplayRole), QVariant());
        QCOMPARE(model.data(model.index(1, 9), Qt::DisplayRole).toString(), QString("i"));
        QCOMPARE(model.columnCount(), 10);
    }

    void aStoredRecordChangesItsWholeRow() {
        setLog(*fake_, MainLog, 10);
        TpmLogTreeModel model(MainLog, 10, nullptr, wokenOnly);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(waitForRecord(model.reader(), 9));
        // Ten records from one page give ten dataChanged signals, one for each row, and each
        // covers columns 0 to 9.
        QVERIFY(QTest::qWaitFor([&] { return changes.size() == 10; }, arrivalLimitMs));
        QCOMPARE(changes.at(5).at(0).toModelIndex(), model.index(5, 0));
        QCOMPARE(changes.at(5).at(1).toModelIndex(), model.index(5, 9));
    }

    void theModelKeepsTheItemModelRules() {
        setLog(*fake_, MainLog, 120);
        TpmLogTreeModel model(MainLog, 120, nullptr, wokenOnly);
        // The tester checks the model on every change until the function returns, including
        // records that arrive while row 119 is awaited.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 120);
        // The model is flat: every index has the root as its parent and no row has children, while
        // indexes past row 119 or column 9 are invalid and the root has no flags.
        QCOMPARE(model.parent(model.index(3, 2)), QModelIndex());
        QCOMPARE(model.rowCount(model.index(3, 0)), 0);
        QCOMPARE(model.index(120, 0), QModelIndex());
        QCOMPARE(model.index(0, 10), QModelIndex());
        QCOMPARE(int(model.flags(model.index(3, 2))), 33);
        QCOMPARE(int(model.flags(QModelIndex())), 0);
        QVERIFY(waitForRecord(model.reader(), 119));
    }
};

TAVREL_GUI_TEST_MAIN(LogModelTest)
#include "log_model_test.moc"
