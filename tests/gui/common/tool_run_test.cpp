// One run of a console tool: started, given no input, read after its end.
#include "fake_tool.h"
#include "gui_test_main.h"
#include "tool_run.h"

#include <QElapsedTimer>
#include <QTextCodec>

#include <win32_testing.hpp>

#include <atomic>
#include <thread>

namespace {

const QString tool = QStringLiteral("runtool");

} // namespace

class ToolRunTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh temporary PC and a fresh fake tool, and cleanup drops them in the
    // reverse order, the fake before the PC.
    void init() {
        pc_ = std::make_unique<win32::TemporaryPc>();
        fake_ = std::make_unique<FakeTool>(tool);
    }
    void cleanup() {
        fake_.reset();
        pc_.reset();
    }

    void bothStreamsAreCutAtTheirNulAndDecoded_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<QByteArray>("codec");
        // Each row sets the OS major version on the PC and names the codec the fake's error text
        // is encoded in; runToolOnce has to decode stderr with that same codec for errorText to
        // equal the original text.
        QTest::newRow("windows 7") << 6 << QByteArray("windows-1251");
        QTest::newRow("windows xp") << 5 << QByteArray("IBM866");
    }
    void bothStreamsAreCutAtTheirNulAndDecoded() {
        QFETCH(int, major);
        QFETCH(QByteArray, codec);
        pc_->config().os.major = uint32_t(major);
        pc_->apply();
        const QString text = QString::fromUtf8("Ошибка: нет файла.");
        // The output bytes after the NUL are dropped, so output is "12;34" and "more" never shows
        // up.
        fake_->write("out", "12;34" + QByteArray(1, '\0') + "more");
        fake_->write("err", QTextCodec::codecForName(codec)->fromUnicode(text));
        // An exit code of 3 is not zero, so exitedWithZero must be false even though the run
        // ended.
        fake_->write("code", "3");
        const ToolRun run = runToolOnce(tool, {"-k"});
        QVERIFY(run.started);
        QVERIFY(run.ended);
        QVERIFY(!run.exitedWithZero);
        QCOMPARE(run.output, QString("12;34"));
        QCOMPARE(run.errorText, text);
        // The fake records each argument it got on its own line ending in a newline.
        QCOMPARE(fake_->read("args"), QByteArray("-k\n"));
    }

    // When nothing is written into the fake, it exits with zero and prints nothing, and output
    // stays empty.
    void exitCodeZeroIsTold() {
        const ToolRun run = runToolOnce(tool, {"-g"});
        QVERIFY(run.exitedWithZero);
        QCOMPARE(run.output, QString());
    }

    void aMissingToolDoesNotStart() {
        const ToolRun run = runToolOnce("no-such-tool", {"-g"});
        QVERIFY(!run.started);
        QVERIFY(!run.ended);
    }

    void aToolThatHangsIsEndedAtTheLimit() {
        fake_->write("out", "partial");
        fake_->write("hang", "");
        // "hang" keeps the fake running past both limits, so the run never ends, but the "partial"
        // output it printed before the limit is still returned.
        const ToolRun run = runToolOnce(tool, {"-g"}, waitForSilence, waitForSilence);
        QVERIFY(run.started);
        QVERIFY(!run.ended);
        QVERIFY(!run.exitedWithZero);
        QCOMPARE(run.output, QString("partial"));
    }

    // The cancel comes once the tool has started and printed; the run ends long before its
    // limit, its tool reaped.
    void aCancelledRunEndsAtOnce() {
        fake_->write("out", "partial");
        fake_->write("hang", "");
        std::atomic<bool> cancel{false};
        std::thread canceller([&] {
            // The args file fills only once the fake has started, so the cancel is raised after
            // the tool is running.
            while (fake_->read("args").isEmpty())
                std::this_thread::yield();
            cancel = true;
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const ToolRun run = runToolOnce(tool, {"-g"}, neverReached, neverReached, &cancel);
        canceller.join();
        // Time well below neverReached shows that the cancel, not the limit, stopped the run.
        QVERIFY(elapsed.elapsed() < neverReached);
        QVERIFY(run.started);
        QVERIFY(!run.ended);
        QVERIFY(!run.exitedWithZero);
    }

private:
    // This is compared with QElapsedTimer::elapsed, so it is in milliseconds: 600000 ms is ten
    // minutes.
    static constexpr int neverReached = 600000;
    static constexpr int waitForSilence = 1000;
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<FakeTool> fake_;
};

TAVREL_GUI_TEST_MAIN(ToolRunTest)
#include "tool_run_test.moc"
