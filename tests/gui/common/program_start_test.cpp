// Each GUI program's start, met as a process: without a display it says what it needs, and one
// exit signal ends it while a box of its start is open, leaving no child and no temporary file.
#include "files_under.h"
#include "gui_test_main.h"
#include "host_file.h"
#include "win32_testing.hpp"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>

#include <windows.h>

namespace {

// One limit, one minute, serves every wait in these tests.
const int limitMs = 60000;

// name appears in row names and in the scripts/run-<name>.sh hint; path comes from a build
// definition.
struct Program {
    QString name;
    QString path;
};

// The list is built once, on the first call, and shared by every later call.
const QList<Program>& programs() {
    static const QList<Program> all = {
        {"icfedit", ICFEDIT}, {"icredit", ICREDIT}, {"icinfo-gui", ICINFO_GUI}};
    return all;
}

QString pathOf(const QString& name) {
    for (const Program& program : programs())
        if (program.name == name)
            return program.path;
    // A name not in the list gives an empty path.
    return QString();
}

// The environment of a program run: the test's, with its display variables as given (an empty
// value removes one).
QProcessEnvironment environmentWith(const QMap<QString, QString>& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        // An empty value removes the variable, so a row can clear DISPLAY and the like instead of
        // setting them to empty text.
        if (it.value().isEmpty())
            environment.remove(it.key());
        else
            environment.insert(it.key(), it.value());
    }
    // An exit code tells what the test looks for; a leak report would change it.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

// GetTempPathA gives the PC's temporary folder as a Windows path, and hostFile turns it into the
// host folder behind it. size is the length without the terminating NUL. A size of 0 yields an
// empty name, which hostFile maps to an empty path.
QString pcTemporaryFolder() {
    char buffer[MAX_PATH];
    const DWORD size = GetTempPathA(sizeof(buffer), buffer);
    return hostFile(QString::fromLocal8Bit(buffer, int(size)));
}

// The processes whose environment holds the marker: the program's children inherit it.
QStringList processesMarked(const QByteArray& marker) {
    QStringList found;
    // Only numeric entries of /proc are processes, so the rest are skipped.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile environ("/proc/" + entry + "/environ");
        // An environ file that cannot be opened (a process of another user, or one already gone)
        // counts as unmarked.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(marker))
            found << entry;
    }
    return found;
}

// A program run as a process with the box probe loaded: the test learns when a box shows.
struct BoxedRun {
    // The temporary folder holds the probe's report and goes away with the run.
    QTemporaryDir work;
    QProcess process;

    QString report() const { return work.filePath("box"); }

    void start(const QString& path, const QStringList& arguments,
               QMap<QString, QString> variables) {
        // The variables map is taken by value, so the caller's map is left as it was.
        // QT_PLUGIN_PATH lets Qt find the probe plugin. QT_QPA_GENERIC_PLUGINS loads it with the
        // report's path after the colon.
        variables["QT_PLUGIN_PATH"] = BOX_PROBE_DIR;
        variables["QT_QPA_GENERIC_PLUGINS"] = "boxprobe:" + report();
        process.setProcessEnvironment(environmentWith(variables));
        process.start(path, arguments);
    }

    // The result is true only when the report file exists. A program that ends without showing a
    // box gives false, as does one that never starts or takes longer than the limit.
    bool waitForBox() {
        if (!process.waitForStarted(limitMs))
            return false;
        // qWaitFor runs the event loop between checks, so QProcess can notice that the program has
        // ended.
        const bool ended = QTest::qWaitFor(
            [this] { return QFile::exists(report()) || process.state() == QProcess::NotRunning; },
            limitMs);
        return ended && QFile::exists(report());
    }

    // The title and the text of the last box shown.
    QStringList box() const {
        QFile file(report());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The report is split at line feeds with empty lines dropped, so the result is the title
        // and then the text.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

} // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayTheProgramSaysWhatItNeeds_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        for (const Program& program : programs()) {
            // The hint names the program's own start script, so every program gets its own
            // expected message.
            const QString script = "scripts/run-" + program.name + ".sh";
            QTest::newRow(qPrintable(program.name + " en"))
                << program.name << "en_US"
                << program.name +
                       " needs a display: set DISPLAY to an X server's display, or "
                       "start it with " +
                       script + ", which starts one of its own.\n";
            QTest::newRow(qPrintable(program.name + " ru"))
                << program.name << "ru_RU"
                << "Программе " + program.name +
                       " нужен дисплей: укажите в DISPLAY дисплей X-сервера или запустите её "
                       "сценарием " +
                       script + ", который запустит собственный.\n";
        }
    }

    void withoutADisplayTheProgramSaysWhatItNeeds() {
        QFETCH(QString, program);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QProcess process;
        // All display variables and the locale overrides are removed, so LANG alone chooses the
        // language and no platform is named.
        process.setProcessEnvironment(environmentWith({{"DISPLAY", ""},
                                                       {"WAYLAND_DISPLAY", ""},
                                                       {"QT_QPA_PLATFORM", ""},
                                                       {"LANGUAGE", ""},
                                                       {"LC_ALL", ""},
                                                       {"LC_MESSAGES", ""},
                                                       {"LANG", language + ".UTF-8"}}));
        process.start(pathOf(program), QStringList());
        QVERIFY(process.waitForFinished(limitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 1 with the message on standard error only, while standard output stays empty.
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), expected);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }

    // Qt's other platforms need no display, named by the environment or by Qt's own option:
    // the program starts and shows its refusal box.
    void anotherPlatformStartsWithoutADisplay_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("QT_QPA_PLATFORM") << "offscreen" << QStringList();
        // An empty variable removes QT_QPA_PLATFORM, so only the command-line option names the
        // platform.
        QTest::newRow("-platform") << QString() << QStringList{"-platform", "offscreen"};
        QTest::newRow("--platform") << QString() << QStringList{"--platform", "offscreen"};
        // A list of platforms is expected to start as well; its later member, offscreen, needs no
        // display.
        QTest::newRow("a list") << "xcb;offscreen" << QStringList();
    }

    void anotherPlatformStartsWithoutADisplay() {
        QFETCH(QString, variable);
        QFETCH(QStringList, arguments);
        win32::TemporaryPc pc;
        // A PC without administrator rights makes icinfo-gui show its refusal box at once. apply()
        // puts the changed configuration into effect.
        pc.config().administrator = false;
        pc.apply();
        BoxedRun run;
        run.start(ICINFO_GUI, arguments,
                  {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", variable}});
        QVERIFY(run.waitForBox());
        QCOMPARE(run.box(), QStringList({"ZURUZ service information",
                                         "Error: you should have administrator's privileges to "
                                         "run the program."}));
        // The refusal box waits for an answer, so the program is killed rather than left to end by
        // itself.
        run.process.kill();
        QVERIFY(run.process.waitForFinished(limitMs));
        // Reaching the box is not enough: the no-display message must never have been printed on
        // the way.
        QVERIFY(!run.process.readAllStandardError().contains("needs a display"));
    }

    void oneSignalEndsTheProgramWhileABoxOfItsStartShows_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("number");
        const QList<std::pair<QString, int>> exitSignals = {
            {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const auto& [name, number] : exitSignals) {
            // For icfedit and icredit, the argument points at a file whose content is garbage, so
            // their start shows a box about it.
            QTest::newRow(qPrintable("icfedit, a list that is none, " + name))
                << "icfedit" << QStringList{"C:\\g.fdb"} << true << number;
            QTest::newRow(qPrintable("icredit, a list that is none, " + name))
                << "icredit" << QStringList{"C:\\g.rdb"} << true << number;
            QTest::newRow(qPrintable("icinfo-gui, not an administrator, " + name))
                << "icinfo-gui" << QStringList() << false << number;
        }
    }

    void oneSignalEndsTheProgramWhileABoxOfItsStartShows() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, administrator);
        QFETCH(int, number);
        win32::TemporaryPc pc;
        pc.config().administrator = administrator;
        pc.apply();
        // Both files are written in every row, so whichever the program is given exists.
        pc.write('C', "g.fdb", "garbage\n");
        pc.write('C', "g.rdb", "garbage\n");
        const QString pcTemporary = pcTemporaryFolder();
        // The PC's temporary folder is listed before the start, so files that were already there
        // do not count as left behind.
        const QStringList pcTemporaryBefore = filesUnder(pcTemporary);
        // TMPDIR points at an empty host folder, so any temporary file the program makes on the
        // host shows up there at the end.
        QTemporaryDir hostTemporary;
        // The marker is a fresh UUID, so no other process's environment can hold it by chance.
        // TAVREL_START_TEST carries it to every child the program starts.
        const QByteArray marker = QUuid::createUuid().toByteArray();
        BoxedRun run;
        run.start(pathOf(program), arguments,
                  {{"QT_QPA_PLATFORM", "offscreen"},
                   {"TMPDIR", hostTemporary.path()},
                   {"TAVREL_START_TEST", QString::fromLatin1(marker)}});
        QVERIFY(run.waitForBox());
        qInfo("the box: %s", qPrintable(run.box().join(" / ")));
        QProcess& process = run.process;

        // The signal goes straight to the program's process ID, as when it is stopped from
        // outside.
        QCOMPARE(::kill(pid_t(process.processId()), number), 0);
        QVERIFY(process.waitForFinished(limitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The program is expected to end normally with 128 plus the signal's number; for SIGTERM
        // (15), that is 143.
        QCOMPARE(process.exitCode(), 128 + number);
        // No process, the program or any child of it, may still carry the marker.
        QCOMPARE(processesMarked(marker), QStringList());
        QCOMPARE(filesUnder(pcTemporary), pcTemporaryBefore);
        // The PC's temporary folder must be as it was, and the host temporary folder must still be
        // empty.
        QCOMPARE(filesUnder(hostTemporary.path()), QStringList());
    }
};

TAVREL_GUI_TEST_MAIN(ProgramStartTest)
#include "program_start_test.moc"
