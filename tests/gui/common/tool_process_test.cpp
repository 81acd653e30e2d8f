#include "ansi_text.h"
#include "gui_test_main.h"
#include "tool_process.h"

#include <host_start.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

#include <win32_testing.hpp>

#include <memory>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An executable batch file that lives until the end of the scope.
class BatchFile {
public:
    BatchFile(const QString& folder, const QString& tool, const QByteArray& body = QByteArray())
        : path_(QDir(folder).filePath(tool + ".bat")) {
        QFile file(path_);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~BatchFile() { QFile::remove(path_); }
    BatchFile(const BatchFile&) = delete;
    BatchFile& operator=(const BatchFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

const QString tool = "lookup-order-tool";

// Starts an echoing tool `runs` times with text in its arguments; counts the runs whose output
// was not exactly the arguments' ANSI bytes, one a line.
void startEchoes(const QString& text, int runs, QAtomicInt* wrong) {
    for (int run = 0; run < runs; ++run) {
        const QStringList arguments = {"-f", text + QString::number(run), "-"};
        QByteArray expected;
        for (const QString& argument : arguments)
            expected +=
                QByteArray::fromStdString(argument_for_child(toAnsi(argument).toStdString())) +
                '\n';
        ToolProcess child;
        child.startTool("echo-tool", arguments);
        child.waitForFinished(30000);
        if (child.readAllStandardOutput() != expected)
            wrong->ref();
    }
}

// Bytes of every value, NUL and line ends among them, in a length no pipe holds at once.
QByteArray manyBytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A hex mask of signals from a line of /proc/PID/status ("SigIgn:\t0000000000001000").
quint64 signalMask(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toULongLong(nullptr, 16);
    return ~quint64(0);
}

quint64 signalBit(int number) {
    return quint64(1) << (number - 1);
}

} // namespace

// Where the GUIs find a console tool's batch file: the program's folder first, then PATH.
class ToolProcessTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(onPath_.isValid());
        qputenv("PATH", QFile::encodeName(onPath_.path()) + ":/usr/bin:/bin");
    }

    void theProgramsFolderComesBeforePath() {
        const BatchFile beside(QCoreApplication::applicationDirPath(), tool);
        const BatchFile found(onPath_.path(), tool);
        QCOMPARE(toolBatchFile(tool), beside.path());
    }

    void pathIsSearchedWhenTheProgramsFolderHasNone() {
        const BatchFile found(onPath_.path(), tool);
        QCOMPARE(toolBatchFile(tool), found.path());
    }

    void aToolFoundNowhereKeepsItsBareName() { QCOMPARE(toolBatchFile(tool), tool + ".bat"); }

    // Arguments leave as the PC's ANSI bytes from several threads at once, while the host's
    // locale codec, which every other conversion of the program uses, never changes.
    void toolsStartFromSeveralThreadsAtOnce() {
        win32::TemporaryPc pc;
        const BatchFile echo(onPath_.path(), "echo-tool",
                             "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done\n");
        QTextCodec* locale = QTextCodec::codecForLocale();
        QAtomicInt wrong;
        QAtomicInt codecChanged;
        QAtomicInt starting(4);
        std::vector<std::unique_ptr<QThread>> threads;
        const QStringList texts = {QString::fromUtf8("C:\\Списки\\новый"),
                                   QString::fromUtf8("D:\\Журнал ёжика"),
                                   QString::fromUtf8("C:\\Müller"), QStringLiteral("C:\\plain")};
        for (const QString& text : texts)
            threads.push_back(std::unique_ptr<QThread>(QThread::create([&, text] {
                startEchoes(text, 8, &wrong);
                starting.deref();
            })));
        for (auto& thread : threads)
            thread->start();
        while (starting.loadAcquire() > 0)
            if (QTextCodec::codecForLocale() != locale)
                codecChanged.ref();
        for (auto& thread : threads)
            thread->wait();
        QCOMPARE(wrong.loadAcquire(), 0);
        QCOMPARE(codecChanged.loadAcquire(), 0);
        QCOMPARE(QTextCodec::codecForLocale(), locale);
    }

    // A batch file that is missing or cannot run leaves no child: nothing to wait for or read.
    void aBatchFileThatCannotRunDoesNotStart_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("inWorkingFolder");
        QTest::newRow("missing") << QByteArray() << false << false;
        // Found by its bare name in the working folder, as exec finds a name without a folder.
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\necho hi\n") << false << true;
        QTest::newRow("no interpreter line") << QByteArray("echo hi\n") << true << false;
    }
    void aBatchFileThatCannotRunDoesNotStart() {
        QFETCH(QByteArray, body);
        QFETCH(bool, executable);
        QFETCH(bool, inWorkingFolder);
        QTemporaryDir working;
        const QString oldWorking = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        if (!body.isEmpty()) {
            QFile file(QDir(inWorkingFolder ? working.path() : onPath_.path())
                           .filePath("broken-tool.bat"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(body);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                (executable ? QFile::ExeOwner : QFile::Permissions()));
        }
        ToolProcess child;
        child.startTool("broken-tool", {"-g"});
        QDir::setCurrent(oldWorking);
        QVERIFY(!child.waitForStarted(30000));
        QCOMPARE(child.state(), QProcess::NotRunning);
        QVERIFY(!child.waitForReadyRead(30000));
        QVERIFY(!child.waitForFinished(30000));
        child.write("q\n");
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
    }

    // Each argument reaches the tool whole, as its start-up turns it into the PC's ANSI bytes
    // (code page 1251 here): empty, with blanks, quotes and line ends, or with characters the
    // code page lacks.
    void argumentsReachTheToolAsAnsiBytes_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("ansi");
        QTest::newRow("cyrillic") << QString::fromUtf8("C:\\Журнал ёжика")
                                  << QByteArray(
                                         "C:\\\xc6\xf3\xf0\xed\xe0\xeb \xb8\xe6\xe8\xea\xe0");
        QTest::newRow("euro sign") << QString::fromUtf8("€5")
                                   << QByteArray("\x88"
                                                 "5");
        QTest::newRow("not in the code page")
            << QString::fromUtf8("日本.txt") << QByteArray("??.txt");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("blanks, quotes, line end")
            << QString("a \"b\" 'c'\n$HOME *") << QByteArray("a \"b\" 'c'\n$HOME *");
    }
    void argumentsReachTheToolAsAnsiBytes() {
        QFETCH(QString, argument);
        QFETCH(QByteArray, ansi);
        win32::TemporaryPc pc;
        const BatchFile echo(onPath_.path(), "nul-echo-tool", "printf '%s\\0' \"$@\"\n");
        ToolProcess child;
        child.startTool("nul-echo-tool", {"-a", argument, "-"});
        QVERIFY(child.waitForFinished(30000));
        QList<QByteArray> received = child.readAllStandardOutput().split('\0');
        QCOMPARE(received.takeLast(), QByteArray());
        QCOMPARE(received.size(), 3);
        QCOMPARE(received[0], QByteArray("-a"));
        QCOMPARE(QByteArray::fromStdString(argument_from_host(received[1].toStdString())), ansi);
        QCOMPARE(received[2], QByteArray("-"));
    }

    // Megabytes go to the tool while megabytes come back on both its output streams, or on one
    // and into the error file (emptied at the start): no side may stop while the other waits.
    void largeStreamsBothWays_data() {
        QTest::addColumn<bool>("errorFile");
        QTest::newRow("standard error in a pipe") << false;
        QTest::newRow("standard error in a file") << true;
    }
    void largeStreamsBothWays() {
        QFETCH(bool, errorFile);
        const BatchFile tee(onPath_.path(), "tee-tool", "exec tee -a /dev/stderr\n");
        const QString errorName = QDir(onPath_.path()).filePath("errors.txt");
        QFile old(errorName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5 << 20, 'x'));
        old.close();
        const QByteArray input = manyBytes(3 << 20);
        ToolProcess child;
        child.startTool("tee-tool", {}, errorFile ? errorName : QString());
        QVERIFY(child.waitForStarted(30000));
        child.write(input.left(1000));
        child.write(input.mid(1000));
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(child.readAllStandardOutput() == input);
        QFile error(errorName);
        QVERIFY(error.open(QIODevice::ReadOnly));
        QVERIFY((errorFile ? error.readAll() : child.readAllStandardError()) == input);
    }

    // A tool that stops reading while the program writes: the writes are dropped, not a SIGPIPE
    // that would end the program, and the tool still runs until it is ended.
    void aToolThatStopsReadingCostsTheProgramNothing() {
        const BatchFile closing(onPath_.path(), "closing-tool",
                                "exec <&-\nprintf closed\nexec sleep 1000\n");
        ToolProcess child;
        child.startTool("closing-tool", {"-"});
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readAllStandardOutput(), QByteArray("closed"));
        child.write(manyBytes(1 << 20));
        child.write("more\n");
        QVERIFY(!child.waitForReadyRead(0));
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.state(), QProcess::NotRunning);
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), SIGKILL);
    }

    // A tool that dies while its output still fills the pipe: everything it wrote is read, and
    // its end is told as a crash by the signal; a tool that ends while the program still writes
    // is told by its exit code.
    void aToolThatDiesInTheMiddleOfItsStreams_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("inputSize");
        QTest::addColumn<int>("outputSize");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("killed while writing")
            << QByteArray("head -c 300000 /dev/zero\nkill -KILL $$\n") << 0 << 300000
            << int(QProcess::CrashExit) << int(SIGKILL);
        QTest::newRow("ended while read to") << QByteArray("head -c 10 >/dev/null\nexit 7\n")
                                             << (4 << 20) << 0 << int(QProcess::NormalExit) << 7;
    }
    void aToolThatDiesInTheMiddleOfItsStreams() {
        QFETCH(QByteArray, body);
        QFETCH(int, inputSize);
        QFETCH(int, outputSize);
        QFETCH(int, exitStatus);
        QFETCH(int, exitCode);
        const BatchFile dying(onPath_.path(), "dying-tool", body);
        ToolProcess child;
        child.startTool("dying-tool", {"-"});
        child.write(manyBytes(inputSize));
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(int(child.exitStatus()), exitStatus);
        QCOMPARE(child.exitCode(), exitCode);
        QCOMPARE(child.readAllStandardOutput(), QByteArray(outputSize, '\0'));
        QVERIFY(!child.waitForReadyRead(30000));
        child.write("after the end\n");
    }

    // A tool that writes its error stream without end keeps no wait from its limit.
    void aToolThatWritesWithoutEndKeepsNoWaitFromItsLimit() {
        const BatchFile flooding(onPath_.path(), "flooding-tool", "exec yes >&2\n");
        ToolProcess child;
        child.startTool("flooding-tool", {"-"});
        // Each wait ends at its limit of no time, however much keeps coming meanwhile.
        QByteArray error;
        while (error.size() < (1 << 20)) {
            QVERIFY(!child.waitForFinished(0));
            error += child.readAllStandardError();
        }
        QCOMPARE(child.state(), QProcess::Running);
        QVERIFY(error.startsWith("y\ny\n"));
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), SIGKILL);
    }

    // The tool starts as a new program: no descriptor of this one but its three streams, SIGPIPE
    // not ignored (the program ignores it for its own writes) and no signal blocked.
    void theToolStartsWithNothingOfTheProgram() {
        const int leaked = 200;
        QVERIFY(::dup2(STDERR_FILENO, leaked) == leaked);
        sigset_t blocked, old;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &blocked, &old);
        const BatchFile status(
            onPath_.path(), "status-tool",
            "[ -e /proc/self/fd/200 ] && echo leaked || echo closed\nexec cat /proc/self/status\n");
        ToolProcess child;
        child.startTool("status-tool", {});
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        ::close(leaked);
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(output.startsWith("closed\n"), output.constData());
        QCOMPARE(signalMask(output, "SigIgn") & signalBit(SIGPIPE), quint64(0));
        QCOMPARE(signalMask(output, "SigBlk"), quint64(0));
    }

private:
    QTemporaryDir onPath_;
};

TAVREL_GUI_TEST_MAIN(ToolProcessTest)
#include "tool_process_test.moc"
