/*
 * Exercises TpmLogReader, which lists a log in pages of up to 100 records through runs that fake_
 * records, and TpmLogTreeModel's handling of a failed page. Each test scripts fake_'s output with
 * setLog, setOutput or hold, builds a reader, asks for records by index and waits on Arrivals for
 * the dataChanged indexes. record() answers std::nullopt until an index's page has arrived, so
 * tests ask first, wait for the announcement, then ask again. The checks compare the announced
 * indexes, the argument lists of fake_'s runs, the dialogs shown, and whether a held run still
 * lives after stop() or destruction.
 */
#include "TpmLogReader.h"
#include "TpmLogTreeModel.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"
#include "scripted_dialogs.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <win32_testing.hpp>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Records the reader's announcements and the thread they arrive in.
class Arrivals : public QObject {
public:
    // Listens with this as the connection's context, so the lambda stops running once the Arrivals
    // object is destroyed; indexes keep arrival order, duplicates included, and inGuiThread stays
    // false for good after any announcement handled outside the application's main thread.
    explicit Arrivals(TpmLogReader& reader) {
        connect(&reader, &TpmLogReader::dataChanged, this, [this](int index) {
            indexes << index;
            inGuiThread = inGuiThread && QThread::currentThread() == qApp->thread();
        });
    }
    // Pumps events until at least count announcements have come in all, or arrivalLimitMs passes;
    // counts are cumulative, so waitFor(200) after waitFor(100) waits for 100 more.
    bool waitFor(int count) {
        return QTest::qWaitFor([&] { return indexes.size() >= count; }, arrivalLimitMs);
    }
    QList<int> indexes;
    bool inGuiThread = true;
};

// Consecutive integers starting at first, count of them: range(100, 50) is 100..149, and a count
// of 0 or less gives an empty list.
QList<int> range(int first, int count) {
    QList<int> numbers;
    for (int i = first; i < first + count; ++i)
        numbers << i;
    return numbers;
}

} // namespace

// Every slot runs against the fake_ that FakeIcinfoTest sets up; fake_->runs() lists the argument
// list of each run in the order the runs came.
class LogReaderTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    // A count that could not be read (-1) leaves the log empty.
    void aNegativeCountIsAnEmptyLog() {
        // The count passed in becomes total() as given, although no log was set for this reader.
        QCOMPARE(TpmLogReader(MainLog, 250, wokenOnly).total(), 250);
        TpmLogReader unread(MainLog, -1, wokenOnly);
        QCOMPARE(unread.total(), 0);
        QCOMPARE(unread.record(0), std::nullopt);
        // Neither construction nor asking for record 0 of the empty log started a run.
        QVERIFY(fake_->runs().isEmpty());
    }

    // 250 records split into pages at 0, 100 and 200, the last holding 50; each page runs once
    // however many of its indexes are asked for.
    void pagesHoldAHundredRecordsEach() {
        setLog(*fake_, MainLog, 250);
        TpmLogReader reader(MainLog, 250, wokenOnly);
        Arrivals arrivals(reader);
        // The first ask answers nothing and starts the page at 0, whose 100 records are then
        // announced in order 0..99.
        QCOMPARE(reader.record(99), std::nullopt);
        QVERIFY(arrivals.waitFor(100));
        QCOMPARE(arrivals.indexes, range(0, 100));
        // A record comes back as the line text with a trailing \r.
        QCOMPARE(reader.record(99), std::optional<QString>(mainLogLine(99) + "\r"));

        // 100, 150 and 199 all lie in the page at 100, which the runs below show ran once.
        QCOMPARE(reader.record(100), std::nullopt);
        QCOMPARE(reader.record(150), std::nullopt);
        QCOMPARE(reader.record(199), std::nullopt);
        QVERIFY(arrivals.waitFor(200));
        // 249 queues the last page; 250 and -1 lie outside 0..total()-1 and start nothing.
        QCOMPARE(reader.record(249), std::nullopt);
        QCOMPARE(reader.record(250), std::nullopt);
        QCOMPARE(reader.record(-1), std::nullopt);
        QVERIFY(arrivals.waitFor(250));
        QCOMPARE(arrivals.indexes, range(0, 250));
        QVERIFY(arrivals.inGuiThread);
        const QList<QStringList> runs = {pageArguments(MainLog, 0, 100),
                                         pageArguments(MainLog, 100, 100),
                                         pageArguments(MainLog, 200, 50)};
        QCOMPARE(fake_->runs(), runs);
    }

    void anEmptyLogNeverRunsThePages() {
        TpmLogReader reader(MainLog, 0, wokenOnly);
        QCOMPARE(reader.total(), 0);
        QCOMPARE(reader.record(0), std::nullopt);
        QVERIFY(fake_->runs().isEmpty());
    }

    // Record 0 starts the first page and fake_ holds it, so asking 5 and 6 falls during that load
    // and asks for the same page again.
    void aPageAskedAgainWhileItLoadsIsDroppedWithoutARun() {
        setLog(*fake_, MainLog, 150);
        fake_->hold(pageArguments(MainLog, 0, 100));
        TpmLogReader reader(MainLog, 150, wokenOnly);
        Arrivals arrivals(reader);
        reader.record(0);
        // Waiting for the held run to start makes sure the next asks happen while the page loads,
        // not before it.
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        reader.record(5);
        reader.record(6);
        fake_->release();
        QVERIFY(arrivals.waitFor(100));
        // Pages are taken in order: once page 2 is in, the second page 1 was taken and dropped.
        reader.record(120);
        QVERIFY(arrivals.waitFor(150));
        QCOMPARE(arrivals.indexes, range(0, 150));
        const QList<QStringList> runs = {pageArguments(MainLog, 0, 100),
                                         pageArguments(MainLog, 100, 50)};
        // Two runs only: the repeated ask for the first page produced none.
        QCOMPARE(fake_->runs(), runs);
    }

    // fake_ answers the first page with 30 records and then an error line; the rest of that page
    // is treated as ended, while the page at 100 still loads normally.
    void anErrorLineEndsThePageWhichIsNotRunAgain() {
        setLog(*fake_, MainLog, 150);
        QByteArray shortPage = logPage(MainLog, 0, 30);
        shortPage += "Error: reached end of main log.\r\n";
        fake_->setOutput(pageArguments(MainLog, 0, 100), shortPage);
        TpmLogReader reader(MainLog, 150, wokenOnly);
        Arrivals arrivals(reader);
        reader.record(0);
        QVERIFY(arrivals.waitFor(30));
        // 30 and 99 answer nothing and, as the runs at the end show, start no new run of the first
        // page.
        QCOMPARE(reader.record(30), std::nullopt);
        QCOMPARE(reader.record(99), std::nullopt);
        reader.record(100);
        // 80 announcements are 30 from the short page plus 50 from the page at 100.
        QVERIFY(arrivals.waitFor(80));
        QCOMPARE(arrivals.indexes, range(0, 30) + range(100, 50));
        const QList<QStringList> runs = {pageArguments(MainLog, 0, 100),
                                         pageArguments(MainLog, 100, 50)};
        QCOMPARE(fake_->runs(), runs);
    }

    // Three ways the integrity log's second page fails: an error line after the header, text on
    // standard error with empty output, and an error line with no header; error is the expected
    // dialog title and text, and the error line keeps its trailing \r while the standard-error
    // text has none.
    void aPageErrorEmptiesTheLogAndTheModel_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<QString>("error");
        QTest::newRow("error line")
            << QByteArray("Record number;Message text\r\nError: device IO error.\r\n")
            << QByteArray() << "Error: device IO error.\r";
        QTest::newRow("standard error")
            << QByteArray() << QByteArray("Error: too big starting record number specified.")
            << "Error: too big starting record number specified.";
        QTest::newRow("message without header")
            << QByteArray("Error: integrity log access wasn't permitted.\r\n") << QByteArray()
            << "Error: integrity log access wasn't permitted.\r";
    }
    // The first page loads, then the failing second page resets the model to no rows, drops
    // total() to 0 and shows one Information box with only Ok.
    void aPageErrorEmptiesTheLogAndTheModel() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errorText);
        QFETCH(QString, error);
        setLog(*fake_, IntegrityLog, 150);
        fake_->setOutput(pageArguments(IntegrityLog, 100, 50), output, errorText);
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        // The reader under test is the one the model holds, reached through model.reader().
        TpmLogTreeModel model(IntegrityLog, 150, nullptr, wokenOnly);
        TpmLogReader& reader = *model.reader();
        Arrivals arrivals(reader);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        reader.record(0);
        QVERIFY(arrivals.waitFor(100));
        reader.record(100);
        // Waits for the modelReset that follows the failed page.
        QVERIFY(resets.wait(arrivalLimitMs));
        QCOMPARE(reader.total(), 0);
        QCOMPARE(model.rowCount(), 0);
        // Even an index of the first page, already loaded, now answers nothing.
        QCOMPARE(reader.record(5), std::nullopt);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).icon, QMessageBox::Information);
        QCOMPARE(dialogs.messages().at(0).title, error);
        QCOMPARE(dialogs.messages().at(0).text, error);
        QCOMPARE(dialogs.messages().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Two runs: the failed page is not retried.
        QCOMPARE(fake_->runs().size(), 2);
    }

    // The receiver outlives the reader, so only the reader's going can keep the lambda from
    // counting; the page is released just before the reader is destroyed.
    void aReaderGoneWhileAPageLoadsGetsNoSignal() {
        setLog(*fake_, MainLog, 100);
        fake_->hold(pageArguments(MainLog, 0, 100));
        QObject receiver;
        int delivered = 0;
        {
            TpmLogReader reader(MainLog, 100, wokenOnly);
            connect(&reader, &TpmLogReader::dataChanged, &receiver, [&] { ++delivered; });
            reader.record(0);
            QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
            // The page ends while the reader goes: its records are never announced.
            fake_->release();
        }
        // Delivers anything already queued, so a late dataChanged would be counted before the
        // check.
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
    }

    // The held run never finishes on its own; leaving the scope destroys the reader, and the check
    // after it requires that the run no longer lives.
    void aReaderGoneWhileTheToolHangsKillsIt() {
        fake_->hold(pageArguments(MainLog, 0, 100));
        {
            TpmLogReader reader(MainLog, 100, LoaderTiming{24h});
            reader.record(0);
            QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        }
        QVERIFY(!fake_->heldRunAlive());
    }

    // stop() comes while the first page is held and the page at 100 is queued behind it for record
    // 150.
    void aStoppedReaderLoadsAndReportsNothingMore() {
        setLog(*fake_, MainLog, 250);
        fake_->hold(pageArguments(MainLog, 0, 100));
        ScriptedDialogs dialogs;
        TpmLogReader reader(MainLog, 250, LoaderTiming{24h});
        Arrivals arrivals(reader);
        reader.record(0);
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        reader.record(150);
        reader.stop();
        // The held run is gone as soon as stop() returns.
        QVERIFY(!fake_->heldRunAlive());
        QCoreApplication::processEvents();
        // The killed page is no failure to show, and the page queued behind it never runs.
        QVERIFY(dialogs.messages().isEmpty());
        QVERIFY(arrivals.indexes.isEmpty());
        // A stopped reader answers nothing, even for index 0, keeps total() and starts no run.
        QCOMPARE(reader.record(0), std::nullopt);
        QCOMPARE(reader.total(), 250);
        QCOMPARE(fake_->runs().size(), 1);
        // A second stop() on a stopped reader is called as part of the test.
        reader.stop();
    }

    // A count seeks both logs to their ends under a listing that runs meanwhile; the count does
    // not wait for the listing, and the page is listed again, whole.
    void aPageListedWhileACountRunsIsListedAgain() {
        // Both logs report 300 records so the integrity total from loadLogTotals has a value to
        // compare.
        setTotals(*fake_, 300, 300);
        setLog(*fake_, MainLog, 300);
        fake_->hold(pageArguments(MainLog, 0, 100));
        TpmLogReader mainLog(MainLog, 300, wokenOnly);
        mainLog.record(0);
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        // loadLogTotals returns while the main log's listing is still held, and that run is still
        // alive afterwards.
        QCOMPARE(loadLogTotals().integrity, 300);
        QVERIFY(fake_->heldRunAlive());
        fake_->release();
        QVERIFY(waitForRecord(&mainLog, 99));
        // The held page's argument list appears twice among the runs.
        QCOMPARE(fake_->runs().count(pageArguments(MainLog, 0, 100)), 2);
    }

    // The integrity loader's tool hangs; the main loader reads its page meanwhile, and each stops
    // at once, leaving the other's run alone.
    void theLoadersDoNotWaitForEachOther() {
        // Only the main log has output; the integrity log's first page is held.
        setLog(*fake_, MainLog, 100);
        fake_->hold(pageArguments(IntegrityLog, 0, 100));
        TpmLogReader mainLog(MainLog, 100, LoaderTiming{24h});
        TpmLogReader integrityLog(IntegrityLog, 100, LoaderTiming{24h});
        integrityLog.record(0);
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        QElapsedTimer reading;
        reading.start();
        QVERIFY(waitForRecord(&mainLog, 99));
        // The main reader got its page within 30 s although the integrity run is held.
        QVERIFY(reading.elapsed() < 30000);
        mainLog.stop();
        // Stopping the main reader leaves the held integrity run alive; stopping the integrity
        // reader then ends it.
        QVERIFY(fake_->heldRunAlive());
        integrityLog.stop();
        QVERIFY(!fake_->heldRunAlive());
        // Two runs: the held integrity page and the main page.
        QCOMPARE(fake_->runs().size(), 2);
    }

    void anIdleReaderStopsWithoutWaitingForItsPoll() {
        // A reader whose loader idles for a day goes at once: the stop wakes it.
        { TpmLogReader reader(MainLog, 100, wokenOnly); }
        // A reader built and destroyed without any ask runs nothing.
        QVERIFY(fake_->runs().isEmpty());
    }
};

// Expands to the test program's main for this class; the .moc include supplies the meta-object
// code for a Q_OBJECT class defined in a .cpp file.
TAVREL_GUI_TEST_MAIN(LogReaderTest)
#include "log_reader_test.moc"
