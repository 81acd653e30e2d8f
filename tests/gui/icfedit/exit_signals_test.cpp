// The editor run as a program on a fresh PC with a list open, ended by a signal from outside: it
// leaves no error file behind, neither in the PC's temporary folder nor in the host's.
#include "editor_fixture.h"
#include "gui_test_main.h"
#include "host_file.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <windows.h>

using namespace editor_test;

namespace {

QString pcTemporaryFolder() {
    char buffer[MAX_PATH];
    const DWORD size = GetTempPathA(sizeof(buffer), buffer);
    return hostFile(QString::fromLocal8Bit(buffer, int(size)));
}

QStringList errorFiles(const QString& folder) {
    return QDir(folder).entryList({"icfedit-errors-*"}, QDir::Files | QDir::Hidden);
}

} // namespace

class ExitSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useRealIcfiles(); }

    void theErrorFileGoesWithTheProgram_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void theErrorFileGoesWithTheProgram() {
        QFETCH(int, number);
        win32::TemporaryPc pc;
        pc.write('C', "t/one.txt", "x");
        makeList("C:\\t.fdb", {"C:\\t\\one.txt"});
        const QString pcTemporary = pcTemporaryFolder();
        QTemporaryDir hostTemporary;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", hostTemporary.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The exit code tells the signal; a leak report would change it.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        QProcess editor;
        editor.setProcessEnvironment(environment);
        editor.start(PROGRAM_DIR "/icfedit", {"C:\\t.fdb"});
        QVERIFY(editor.waitForStarted());
        // The list is open once its session's error file is there.
        QTRY_COMPARE_WITH_TIMEOUT(
            errorFiles(pcTemporary).size() + errorFiles(hostTemporary.path()).size(), 1, 60000);
        QCOMPARE(errorFiles(hostTemporary.path()), QStringList());

        QCOMPARE(::kill(pid_t(editor.processId()), number), 0);
        QVERIFY(editor.waitForFinished(60000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 128 + number);
        QCOMPARE(errorFiles(pcTemporary), QStringList());
        QCOMPARE(errorFiles(hostTemporary.path()), QStringList());
    }
};

TAVREL_GUI_TEST_MAIN(ExitSignalsTest)
#include "exit_signals_test.moc"
