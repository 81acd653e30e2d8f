// Saves that icregs cannot complete, with the real icregs (through the icregs.bat installed beside
// the GUI programs) on a fresh simulated PC: the window tells icregs' reason, the list file stays
// byte for byte as it was, every mark stays pending, and a save after the fault is gone writes
// the marks.
#include "gui_test_main.h"
#include "tool_run.h"
#include "window_fixture.h"

#include <QFile>

#include <csignal>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace icredit_test;

namespace {

const QString listFile = "C:\\Users\\Administrator\\Lists\\keys.rdb";
const std::string listFolder = "Users/Administrator/Lists";
const QString title = "ZURUZ IC management tool for registry";
const QString changedMeanwhile =
    "Error: C:\\Users\\Administrator\\Lists\\keys.rdb was changed by another program meanwhile, "
    "the changes are not saved.";

enum class Fault { CommandLineRun, SecondWindow, FolderNotWritable, DiskFull, StoppedWhileWriting };

QByteArray listBytes(const win32::TemporaryPc& pc) {
    QFile file(QString::fromStdString(pc.host('C', listFolder + "/keys.rdb")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `icregs -c` lists of the file.
QString listedByIcregs() {
    return runToolOnce("icregs", {"-f", listFile, "-c"}).output;
}

void addByCommandLine(const QString& key) {
    const ToolRun run = runToolOnce("icregs", {"-f", listFile, "-k", key, "-a"});
    QVERIFY2(run.exitedWithZero, qPrintable(run.errorText));
}

void check(QTreeWidgetItem* key, Qt::CheckState state) {
    QVERIFY(key);
    key->treeWidget()->setCurrentItem(key);
    key->setCheckState(0, state);
}

// A file-size limit for this program and the tools it starts from now on.
class FileSizeLimit {
public:
    FileSizeLimit(rlim_t bytes, bool signalled) {
        getrlimit(RLIMIT_FSIZE, &before_);
        previousSignal_ = std::signal(SIGXFSZ, signalled ? SIG_DFL : SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previousSignal_)(int);
};

// Tools started from now on write only where the file modes let them: run by root, they would
// pass over the modes unless their capabilities leave that out. The bound stays for this
// program's life; every file of the tests is root's own, so no test needs more.
bool boundToolsByFileModes() {
    return geteuid() != 0 || prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class IcreditSaveFaultsTest : public QObject {
    Q_OBJECT

    // Another program's change while the list is open: it is in the file when the save comes.
    void changeMeanwhile(Fault fault, Window& w) {
        if (fault == Fault::CommandLineRun) {
            addByCommandLine("HKCU\\Environment");
            return;
        }
        icredit second;
        second.openFile(listFile);
        check(showKey(second, "HKEY_CURRENT_USER", {"Environment"}), Qt::Checked);
        w.dialogs.answerMessage(QMessageBox::Ok);
        second.ui.actionSave->trigger();
        QCOMPARE(w.messageTexts().last(), QString("Operation completed successfully."));
    }

private slots:
    void initTestCase() { qputenv("PATH", QByteArray(ICREGS_BAT_DIR) + ':' + qgetenv("PATH")); }

    void aSaveThatIcregsDidNotCompleteKeepsEverything_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("icregs run from a command line meanwhile")
            << Fault::CommandLineRun << changedMeanwhile;
        QTest::newRow("a second window saved meanwhile") << Fault::SecondWindow << changedMeanwhile;
        QTest::newRow("a list folder that cannot be written")
            << Fault::FolderNotWritable
            << "Error: Can't open C:\\Users\\Administrator\\Lists\\keys.rdb to write database.";
        QTest::newRow("a full disk")
            << Fault::DiskFull
            << "Error: Can't write database to file C:\\Users\\Administrator\\Lists\\keys.rdb.";
        QTest::newRow("icregs stopped while it writes")
            << Fault::StoppedWhileWriting << "icregs was stopped before it saved the list";
    }
    void aSaveThatIcregsDidNotCompleteKeepsEverything() {
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        Window w;
        w.pc.write('C', listFolder + "/readme.txt", "lists live here");
        addByCommandLine("HKLM\\Software\\velmarion\\ZURUZ");
        addByCommandLine("HKLM\\System\\ControlSet001\\Services\\tavrel");
        const QByteArray before = listBytes(w.pc);
        QVERIFY(!before.isEmpty());

        const std::string folder = w.pc.host('C', listFolder);
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == Fault::FolderNotWritable) {
            QVERIFY(boundToolsByFileModes());
            QCOMPARE(chmod(folder.c_str(), 0555), 0);
        } else if (fault == Fault::DiskFull || fault == Fault::StoppedWhileWriting) {
            // Room for the list as it is, not for one that holds more.
            limit =
                std::make_unique<FileSizeLimit>(before.size(), fault == Fault::StoppedWhileWriting);
        }

        w.window->openFile(listFile);
        QCOMPARE(w.window->listedPaths().size(), 2);
        check(showKey(*w.window, "HKEY_LOCAL_MACHINE\\Software", {"velmarion", "ZURUZ"}),
              Qt::Unchecked);
        check(showKey(*w.window, "HKEY_CURRENT_USER", {"Control Panel", "International"}),
              Qt::Checked);
        const QStringList added = w.window->mAddedPaths;
        const QStringList removed = w.window->mRemovedPaths;
        QCOMPARE(added.size(), 1);
        QCOMPARE(removed.size(), 1);
        if (fault == Fault::CommandLineRun || fault == Fault::SecondWindow)
            changeMeanwhile(fault, w);
        const QByteArray unsaved = listBytes(w.pc);

        w.dialogs.answerMessage(QMessageBox::Ok);
        const int asked = w.dialogs.messages().size();
        w.window->ui.actionSave->trigger();
        limit.reset();
        chmod(folder.c_str(), 0755);

        QCOMPARE(w.dialogs.messages().size(), asked + 1);
        QCOMPARE(w.dialogs.messages().last().icon, QMessageBox::Critical);
        QCOMPARE(w.messageTexts().last().trimmed(), reason);
        QCOMPARE(listBytes(w.pc), unsaved);
        QCOMPARE(w.window->mAddedPaths, added);
        QCOMPARE(w.window->mRemovedPaths, removed);
        QCOMPARE(w.window->windowTitle(), title + '*');

        // The fault is gone: the same marks are saved, and what the other program wrote stays.
        w.dialogs.answerMessage(QMessageBox::Ok);
        w.window->ui.actionSave->trigger();
        QCOMPARE(w.messageTexts().last(), QString("Operation completed successfully."));
        QVERIFY(w.window->mAddedPaths.isEmpty());
        QVERIFY(w.window->mRemovedPaths.isEmpty());
        QCOMPARE(w.window->windowTitle(), title);
        const QString listed = listedByIcregs();
        QVERIFY2(listed.contains(";Control Panel\\International;"), qPrintable(listed));
        QVERIFY2(listed.contains(";ControlSet001\\Services\\tavrel;"), qPrintable(listed));
        QVERIFY2(!listed.contains("velmarion\\ZURUZ"), qPrintable(listed));
        QCOMPARE(listed.contains(";Environment;"),
                 fault == Fault::CommandLineRun || fault == Fault::SecondWindow);
        QVERIFY2(w.dialogs.unexpected().isEmpty(), qPrintable(w.dialogs.unexpected().join('|')));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditSaveFaultsTest)
#include "icredit_save_faults_test.moc"
