/*
 * Tests the helpers that run the icinfo console tool and handle its output: splitting semicolon
 * lines, decoding by the Windows version set on a temporary PC, cutting each stream at NUL,
 * passing arguments, and the errors for a missing or cancelled tool. Runs reach a FakeIcinfo
 * script that records arguments and replays the output laid out for them. init and cleanup give
 * every test its own TemporaryPc.
 */
#include "console_tool.h"
#include "fake_icinfo.h"
#include "gui_test_main.h"

#include <win32_testing.hpp>

#include <memory>
#include <thread>

using viewer::decodeConsoleOutput;
using viewer::runConsoleTool;
using viewer::splitCsvLine;

class ConsoleToolTest : public QObject {
    Q_OBJECT
private slots:
    void init() { pc_ = std::make_unique<win32::TemporaryPc>(); }
    void cleanup() { pc_.reset(); }

    // Fields split at semicolons outside quotes; blanks outside quotes are dropped and blanks
    // inside are kept. A doubled quote inside quotes yields one quote, so "a""""b" in quotes gives
    // a""b. A trailing CR is removed, an empty line is one empty field, and a lone quote also
    // gives one empty field.
    void linesSplitIntoTrimmedUnquotedFields_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty line") << "" << QStringList{""};
        QTest::newRow("lone semicolon") << ";" << QStringList{"", ""};
        QTest::newRow("blanks around fields") << "a; b ;c" << QStringList{"a", "b", "c"};
        QTest::newRow("quoted semicolon") << "\"x;y\";z" << QStringList{"x;y", "z"};
        QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
        QTest::newRow("four quotes") << "\"a\"\"\"\"b\"" << QStringList{"a\"\"b"};
        QTest::newRow("trimmed before unquoted") << " \"q\" " << QStringList{"q"};
        QTest::newRow("carriage return") << "1;2\r" << QStringList{"1", "2"};
        QTest::newRow("lone quote") << "\"" << QStringList{""};
        QTest::newRow("blanks inside quotes kept") << "\" a \";b" << QStringList{" a ", "b"};
    }
    void linesSplitIntoTrimmedUnquotedFields() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(splitCsvLine(line), fields);
    }

    // The same two bytes must decode to different text by OS major version: 5 expects one text,
    // while 6 and 10 expect another. The row names give the code page of each.
    void outputIsDecodedInTheCodePageOfTheWindowsVersion_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("text");
        QTest::newRow("XP: CP866") << 5 << QStringLiteral("ош");
        QTest::newRow("Vista: CP1251") << 6 << QStringLiteral("®и");
        QTest::newRow("Windows 10: CP1251") << 10 << QStringLiteral("®и");
    }
    void outputIsDecodedInTheCodePageOfTheWindowsVersion() {
        QFETCH(int, major);
        QFETCH(QString, text);
        // The version only takes effect once apply() is called.
        pc_->config().os.major = static_cast<uint32_t>(major);
        pc_->apply();
        QCOMPARE(decodeConsoleOutput("\xAE\xE8"), text);
    }

    void eachStreamEndsAtItsFirstNul() {
        FakeIcinfo fake;
        // The explicit lengths keep the bytes after the NUL in the arrays, since building a
        // QByteArray from a bare C string would stop at it.
        fake.setOutput({"-p", "-n"}, QByteArray("12;34\0more", 10), QByteArray("e\0rr", 4));
        const viewer::ToolResult result = runConsoleTool({"-p", "-n"});
        QCOMPARE(result.output, QString("12;34"));
        QCOMPARE(result.error, QString("e"));
    }

    void argumentsReachTheToolOneByOneAndBothStreamsComeBack() {
        FakeIcinfo fake;
        fake.setOutput({"-s", "0", "-c", "100", "-p", "-m"}, "out\r\n", "err\r\n");
        const viewer::ToolResult result = runConsoleTool({"-s", "0", "-c", "100", "-p", "-m"});
        QCOMPARE(result.output, QString("out\r\n"));
        QCOMPARE(result.error, QString("err\r\n"));
        // Exactly one run with six separate arguments shows that the list is not joined into one
        // string.
        QCOMPARE(fake.runs(),
                 QList<QStringList>{QStringList({"-s", "0", "-c", "100", "-p", "-m"})});
    }

    void aMissingToolGivesTheStartError() {
        const QByteArray path = qgetenv("PATH");
        // PATH is restored before the comparisons, because a failing QCOMPARE returns at once and
        // would leave PATH broken for later tests.
        qputenv("PATH", "/nonexistent");
        const viewer::ToolResult result = runConsoleTool({"-k"});
        qputenv("PATH", path);
        QCOMPARE(result.error, QString("Error while starting icinfo"));
        QCOMPARE(result.output, QString());
    }

    void aCancelledRunKillsTheTool() {
        FakeIcinfo fake;
        fake.hold({"-k"});
        std::atomic<bool> cancel{false};
        // The canceller spins until the held script has written its pid, so the cancel lands while
        // the tool is running and not before it starts.
        std::thread canceller([&] {
            while (!fake.heldRunStarted())
                std::this_thread::yield();
            cancel = true;
        });
        const viewer::ToolResult result = runConsoleTool({"-k"}, &cancel);
        // The join comes before the checks, since destroying a joinable std::thread terminates the
        // program.
        canceller.join();
        QCOMPARE(result.error, QString("Error in wait for finished"));
        QVERIFY(fake.heldRunStarted());
        QVERIFY(!fake.heldRunAlive());
    }

private:
    std::unique_ptr<win32::TemporaryPc> pc_;
};

TAVREL_GUI_TEST_MAIN(ConsoleToolTest)
#include "console_tool_test.moc"
