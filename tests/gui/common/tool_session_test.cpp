// A console tool in command mode as the list editors hold it, against a fake tool that answers
// each command as the command asks.
#include "fake_tool.h"
#include "gui_test_main.h"
#include "tool_session.h"

#include <QTextCodec>

#include <csignal>

#include <win32_testing.hpp>

namespace {

const QString tool = QStringLiteral("sessiontool");

ToolPolicy policy(const DumpEndRule& rule = blankLinesDumpEnd(2)) {
    ToolPolicy policy;
    policy.tool = tool;
    policy.dumpEnd = rule;
    return policy;
}

} // namespace

class ToolSessionTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        pc_ = std::make_unique<win32::TemporaryPc>();
        fake_ = std::make_unique<FakeTool>(tool);
    }
    void cleanup() {
        fake_.reset();
        pc_.reset();
    }

    // Each command is a verb the fake acts on: "say" echoes the rest, "late" ends the line in a
    // later write, "part" leaves the line unended, "exit" ends with that code. Outcome and success
    // come from the session, and running comes from the session afterwards.
    void repliesAreReadToTheirLineEndAndJudgedByTheWords_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("running");
        using O = ToolSession::Outcome;
        QTest::newRow("success") << "say Success: record added." << int(O::Answered) << true
                                 << true;
        QTest::newRow("russian") << QString::fromUtf8("say Успех: запись добавлена.")
                                 << int(O::Answered) << true << true;
        QTest::newRow("upper-case russian")
            << QString::fromUtf8("say УСПЕХ") << int(O::Answered) << true << true;
        QTest::newRow("failure") << "say Failure: no record added." << int(O::Answered) << false
                                 << true;
        // A blank in front of the word fails isSuccess, so the word has to start the reply.
        QTest::newRow("blank before") << "say  Success" << int(O::Answered) << false << true;
        QTest::newRow("empty line") << "say " << int(O::Answered) << false << true;
        QTest::newRow("line end in a later write")
            << "late Success" << int(O::Answered) << true << true;
        // With no line end before waitLimit the reply is Silent. After that the session no longer
        // counts the tool as running.
        QTest::newRow("partial line") << "part Success" << int(O::Silent) << false << false;
        QTest::newRow("ended without a word") << "exit 3" << int(O::Ended) << false << false;
    }
    void repliesAreReadToTheirLineEndAndJudgedByTheWords() {
        QFETCH(QString, command);
        QFETCH(int, outcome);
        QFETCH(bool, success);
        QFETCH(bool, running);
        ToolPolicy shortWait = policy();
        shortWait.waitLimit = waitForSilence;
        // The fake says what it is sent: in the PC's ANSI code page, as the tools reply.
        shortWait.commandCodec = "windows-1251";
        ToolSession session(shortWait);
        // The arguments are handed on to the fake as given, with "-" putting the tool in command
        // mode.
        QVERIFY(session.start({"-f", "C:\\a.fdb", "-"}));
        const ToolSession::Reply reply = session.exchange(command + "\n");
        QCOMPARE(int(reply.outcome), outcome);
        // isSuccess is only judged on an Answered reply, so Silent and Ended rows expect false
        // whatever text came back.
        QCOMPARE(reply.outcome == ToolSession::Outcome::Answered && session.isSuccess(reply.text),
                 success);
        QCOMPARE(session.running(), running);
        QVERIFY(session.exists());
    }

    void commandsGoOutInTheirCodecAndTextComesInTheConsoleCodePage() {
        ToolSession session(policy());
        QVERIFY(session.start({"-"}));
        const QString name = QString::fromUtf8("файл");
        const ToolSession::Reply reply = session.exchange("say " + name + "\n");
        QCOMPARE(fake_->read("commands"),
                 "say " + QTextCodec::codecForName("IBM866")->fromUnicode(name) + "\n");
        // The fake echoes the CP866 bytes; the PC's Windows 7 reads them as CP1251.
        QCOMPARE(reply.text,
                 QTextCodec::codecForName("windows-1251")
                         ->toUnicode(QTextCodec::codecForName("IBM866")->fromUnicode(name)) +
                     "\r\n");
    }

    void beforeVistaTheConsoleCodePageIsCp866() {
        // Major 5, minor 1 makes the PC older than Vista, so decode reads CP866 and cuts at the
        // first NUL.
        pc_->config().os.major = 5;
        pc_->config().os.minor = 1;
        pc_->apply();
        ToolSession session(policy());
        // The 23 bytes are 12 for the six Cyrillic letters in UTF-8, 1 for the NUL and 10 for the
        // five-letter tail. All 23 are passed so that the NUL and tail reach the codec.
        QCOMPARE(session.decode(QTextCodec::codecForName("IBM866")->fromUnicode(
                     QString::fromUtf8("Ошибка\0хвост", 23))),
                 QString::fromUtf8("Ошибка"));
    }

    void errorTextIsReadOnceAsItComes() {
        ToolSession session(policy());
        QVERIFY(session.start({"-"}));
        // The warn reply passes isSuccess, so warn answers on the output while its text goes to
        // the error stream.
        QVERIFY(session.isSuccess(session.exchange("warn first\n").text));
        // unreadErrorText hands back what stderr gathered since the last read and then empties it,
        // so a second call returns nothing.
        QCOMPARE(session.unreadErrorText(), QString("first\r\n"));
        QCOMPARE(session.unreadErrorText(), QString());
        session.exchange("warn second\n");
        // skipErrorText throws away "second" without returning it.
        session.skipErrorText();
        QCOMPARE(session.unreadErrorText(), QString());
    }

    void errorLinesLeaveALineStillBeingWritten() {
        ToolSession session(policy());
        QVERIFY(session.start({"-"}));
        session.exchange("warn first\n");
        session.exchange("note second\n");
        // unreadErrorLines returns only whole lines. "second", written by note without a line end,
        // stays behind for unreadErrorText.
        QCOMPARE(session.unreadErrorLines(), QString("first\r\n"));
        QCOMPARE(session.unreadErrorLines(), QString());
        QCOMPARE(session.unreadErrorText(), QString("second"));
    }

    // Commands written ahead of their replies: each reply is still the line of its own command,
    // and a tool that ends or falls silent leaves every later command unanswered. Some commands
    // are posted while earlier replies are still out.
    void queuedCommandsGetTheirOwnReplies_data() {
        QTest::addColumn<QStringList>("commands");
        // window is how many commands may be posted ahead of the reply being taken.
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<int>>("outcomes");
        QTest::addColumn<QStringList>("texts");
        const int A = int(ToolSession::Outcome::Answered);
        const int E = int(ToolSession::Outcome::Ended);
        const int S = int(ToolSession::Outcome::Silent);
        QTest::newRow("a failure inside the window")
            << QStringList{"say Success a", "say Failure b", "say Success c"} << 3
            << QList<int>{A, A, A}
            << QStringList{"Success a\r\n", "Failure b\r\n", "Success c\r\n"};
        QTest::newRow("posted in turns")
            << QStringList{"say 1", "say 2", "say 3", "say 4", "say 5"} << 2
            << QList<int>{A, A, A, A, A}
            << QStringList{"1\r\n", "2\r\n", "3\r\n", "4\r\n", "5\r\n"};
        QTest::newRow("a line end in a later write")
            << QStringList{"late Success", "say b"} << 2 << QList<int>{A, A}
            << QStringList{"Success\r\n", "b\r\n"};
        QTest::newRow("ended inside the window")
            << QStringList{"say Success a", "exit 3", "say Success c", "say Success d"} << 4
            << QList<int>{A, E, E, E} << QStringList{"Success a\r\n", "", "", ""};
        // Once one reply times out as Silent, every later command is Ended rather than Silent
        // again: the session does not wait a second time.
        QTest::newRow("silent inside the window")
            << QStringList{"say Success a", "hang", "say Success c", "say Success d"} << 4
            << QList<int>{A, S, E, E} << QStringList{"Success a\r\n", "", "", ""};
        // A reply cut off at silence still carries the text read so far, "Succ".
        QTest::newRow("a line without its end, then silent")
            << QStringList{"part Succ", "hang", "say Success c"} << 3 << QList<int>{S, E, E}
            << QStringList{"Succ", "", ""};
    }
    void queuedCommandsGetTheirOwnReplies() {
        QFETCH(QStringList, commands);
        QFETCH(int, window);
        QFETCH(QList<int>, outcomes);
        QFETCH(QStringList, texts);
        ToolPolicy shortWait = policy();
        shortWait.waitLimit = waitForSilence;
        ToolSession session(shortWait);
        QVERIFY(session.start({"-"}));
        // With window 2 and five commands: i=0 posts 0 and 1 (2 unanswered), each of i=1..3 posts
        // one more (still 2), and i=4 posts nothing (1 unanswered).
        for (int i = 0, posted = 0; i < commands.size(); ++i) {
            for (; posted < commands.size() && posted < i + window; ++posted)
                session.post(commands[posted] + '\n');
            // unanswered counts posted commands minus replies taken, including commands whose
            // replies will only be Ended.
            QCOMPARE(session.unanswered(), posted - i);
            const ToolSession::Reply reply = session.nextReply();
            QCOMPARE(int(reply.outcome), outcomes[i]);
            QCOMPARE(reply.text, texts[i]);
        }
        // The tool is still running only when the last reply was Answered.
        QCOMPARE(session.running(), outcomes.last() == int(ToolSession::Outcome::Answered));
    }

    // The commands of a window fill the pipe to the tool many times over, and the replies the
    // pipe back: neither side may stop while the other waits.
    void aWindowLargerThanThePipes() {
        // The default policy keeps the default wait limit, which describe reports as 30 s.
        ToolSession session(policy());
        QVERIFY(session.start({"-"}));
        QStringList commands;
        QByteArray sent;
        const QString filler(200, 'x');
        // Each line is "say ", 1 to 4 digits, a space, 200 x and a newline, so 207 to 210 bytes:
        // 2070+18720+188100+105000 = 313890 bytes in total.
        for (int i = 0; i < 1500; ++i) {
            commands << QStringLiteral("say %1 %2\n").arg(i).arg(filler);
            // The commands are plain ASCII, where Latin-1 and IBM866 give the same bytes, so sent
            // matches what the fake records.
            sent += commands.last().toLatin1();
        }
        for (const QString& command : commands)
            session.post(command);
        for (int i = 0; i < commands.size(); ++i) {
            const ToolSession::Reply reply = session.nextReply();
            QCOMPARE(int(reply.outcome), int(ToolSession::Outcome::Answered));
            QCOMPARE(reply.text, QStringLiteral("%1 %2\r\n").arg(i).arg(filler));
        }
        // The fake records every command byte for byte in order, so nothing was lost or reordered
        // under the load.
        QCOMPARE(fake_->read("commands"), sent);
        QVERIFY(session.running());
    }

    void dumpsEndByThePolicysRule_data() {
        QTest::addColumn<bool>("icregs");
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<int>("outcome");
        // Each block ends in an empty line. Counting line feeds followed by a carriage return
        // gives 2 in twoBlocks and 3 in threeBlocks, matching which rows the icregs rule finds
        // whole.
        const QByteArray twoBlocks = "V;F\r\n1;N\r\n\r\nF;V;N\r\n0;1;a\r\n\r\n";
        const QByteArray threeBlocks = twoBlocks + "R;F;K;V\r\n\r\n";
        using O = ToolSession::Outcome;
        QTest::newRow("icfiles whole") << false << twoBlocks << int(O::Answered);
        // left(12) is "V;F\r\n1;N\r\n\r\n": one blank line where the rule needs two, so the dump
        // reads as Silent.
        QTest::newRow("icfiles cut short") << false << twoBlocks.left(12) << int(O::Silent);
        QTest::newRow("icregs whole") << true << threeBlocks << int(O::Answered);
        QTest::newRow("icregs two blocks") << true << twoBlocks << int(O::Silent);
    }
    void dumpsEndByThePolicysRule() {
        QFETCH(bool, icregs);
        QFETCH(QByteArray, dump);
        QFETCH(int, outcome);
        fake_->write("dump", dump);
        ToolPolicy dumpPolicy =
            policy(icregs ? lineFeedCarriageReturnDumpEnd(3) : blankLinesDumpEnd(2));
        dumpPolicy.waitLimit = waitForSilence;
        ToolSession session(dumpPolicy);
        QVERIFY(session.start({"-"}));
        session.send("dump\n");
        const ToolSession::Dump read = session.readDump();
        QCOMPARE(int(read.outcome), outcome);
        // bytes are the raw undecoded dump, returned whole even when the outcome is Silent.
        QCOMPARE(read.bytes, dump);
    }

    void aChildThatEndsDuringTheDumpIsTold() {
        ToolSession session(policy());
        QVERIFY(session.start({"-"}));
        session.send("exit 1\n");
        // A child that exits before any dump end reads as Ended, not as Silent after the wait.
        QCOMPARE(int(session.readDump().outcome), int(ToolSession::Outcome::Ended));
    }

    void quitTellsHowTheChildEnded() {
        using How = ToolSession::Ending::How;
        ToolSession session(policy());
        // quit on a session that never started still reports success.
        QVERIFY(session.quit().succeeded());
        QVERIFY(session.start({"-"}));
        QVERIFY(session.quit().succeeded());
        QVERIFY(!session.exists());
        QVERIFY(session.start({"-"}));
        session.send("exit 4\n");
        ToolSession::Ending ending = session.quit();
        QVERIFY(!ending.succeeded());
        QCOMPARE(int(ending.how), int(How::Exited));
        QCOMPARE(ending.code, 4);
        QVERIFY(session.start({"-"}));
        // kill TERM makes the fake end by a signal, so quit reports Signalled with SIGTERM as the
        // code.
        session.send("kill TERM\n");
        ending = session.quit();
        QCOMPARE(int(ending.how), int(How::Signalled));
        QCOMPARE(ending.code, SIGTERM);
        QVERIFY(!session.exists());
    }

    void aToolThatIsMissingDoesNotStart() {
        ToolPolicy missing = policy();
        missing.tool = "no-such-tool";
        ToolSession session(missing);
        QVERIFY(!session.start({"-"}));
        QVERIFY(!session.exists());
    }

    void theAdministratorIsToldWhatHappened() {
        ToolPolicy icfiles = policy();
        icfiles.tool = "icfiles";
        ToolSession session(icfiles);
        // describe builds its text from the policy's tool name.
        QCOMPARE(session.describe(ToolSession::Outcome::Ended),
                 QString("icfiles ended without answering"));
        QCOMPARE(session.describe(ToolSession::Outcome::Silent),
                 QString("icfiles did not answer within 30 s"));
    }

private:
    // Long enough for a shell to answer, short enough for a test that must see the silence.
    static constexpr int waitForSilence = 2000;
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<FakeTool> fake_;
};

TAVREL_GUI_TEST_MAIN(ToolSessionTest)
#include "tool_session_test.moc"
