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

private:
    QTemporaryDir onPath_;
};

TAVREL_GUI_TEST_MAIN(ToolProcessTest)
#include "tool_process_test.moc"
