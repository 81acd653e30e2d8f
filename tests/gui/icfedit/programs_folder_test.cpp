// The PC's C:\Program Files\Tavrel in the editor: the one programs folder of the build, which
// icfiles and the editor see alike, holding the programs, their batch files and translations.
#include "editor_fixture.h"
#include "gui_test_main.h"

#include <QProcess>
#include <QRegularExpression>

using namespace editor_test;

namespace {

const QString list = "C:\\programs.fdb";
const QStringList programsFolder = {"Program Files", "Tavrel"};
const QStringList tools = {"icfiles", "icregs", "icinfo"};
const QStringList windows = {"icfedit", "icredit", "icinfo-gui"};

QString state(const FMain& window, const QString& name) {
    QTreeWidgetItem* row = paneRow(window, name);
    return row ? row->text(0) : QString("(no row)");
}

// A fresh PC on which an administrator put a file of the programs folder under control with
// `icfiles -a`, and the editor with that list open.
struct ProgramsListEditor : Editor {
    QString toolOutput;
    int toolStatus = -1;
    ProgramsListEditor() {
        QProcess icfiles;
        icfiles.setProcessChannelMode(QProcess::MergedChannels);
        icfiles.start(ICFILES_PATH, {"-o", list, "-a", "C:\\Program Files\\Tavrel\\icfiles.bat"});
        icfiles.closeWriteChannel();
        icfiles.waitForFinished(30000);
        toolStatus = icfiles.exitCode();
        toolOutput = QString::fromLocal8Bit(icfiles.readAll());
        window->listFile = list;
        window->reopen();
    }
};

} // namespace

class ProgramsFolderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(icfedit); }

    void aFileIcfilesAddedThereIsListedWithItsState() {
        ProgramsListEditor editor;
        QVERIFY2(editor.toolStatus == 0, qPrintable(editor.toolOutput));
        QVERIFY(showDirectory(*editor.window, "C:\\", programsFolder));
        QCOMPARE(state(*editor.window, "icfiles.bat"), QString("controlled"));
        QCOMPARE(state(*editor.window, "icregs.bat"), QString("uncontrolled"));
        QCOMPARE(editor.dialogs.unexpected(), QStringList());
    }

    void aProgramMarkedThereIsSavedThroughIcfiles() {
        ProgramsListEditor editor;
        FMain& window = *editor.window;
        QVERIFY(showDirectory(window, "C:\\", programsFolder));
        QTreeWidgetItem* program = paneRow(window, "icfedit");
        QVERIFY(program);
        selectRows(window, {"icfedit"});
        window.itemDoubleClicked(program, 1);
        QCOMPARE(state(window, "icfedit"), QString("controlled*"));
        editor.dialogs.answerMessage(QMessageBox::Ok);
        window.save();
        QCOMPARE(editor.dialogs.messages().size(), 1);
        QCOMPARE(editor.dialogs.messages().first().text,
                 QString("Operation completed successfully"));
        QStringList listed = listedFiles(list);
        listed.sort();
        QCOMPARE(listed, (QStringList{"Program Files\\Tavrel\\icfedit",
                                      "Program Files\\Tavrel\\icfiles.bat"}));
        QCOMPARE(state(window, "icfedit"), QString("controlled"));
        QCOMPARE(editor.dialogs.unexpected(), QStringList());
    }

    // Each program finds its batch files and translations in its own folder: the programs folder
    // holds every program of the PC, and no by-product of the build.
    void theFolderHoldsTheProgramsTheirBatchFilesAndTranslationsOnly() {
        Editor editor;
        FMain& window = *editor.window;
        QTreeWidgetItem* folder = showDirectory(window, "C:\\", programsFolder);
        QVERIFY(folder);
        QCOMPARE(childNames(folder), QStringList{"locale"});
        const QStringList names = paneNames(window);
        for (const QString& tool : tools) {
            QVERIFY2(names.contains(tool), qPrintable(tool));
            QVERIFY2(names.contains(tool + ".bat"), qPrintable(tool));
        }
        for (const QString& program : windows) {
            QVERIFY2(names.contains(program), qPrintable(program));
            QVERIFY2(names.contains(program + "_ru.qm"), qPrintable(program));
        }
        const QRegularExpression own("^(" + (tools + windows).join('|') + ")(\\.bat)?$|\\.qm$");
        for (const QString& name : names)
            QVERIFY2(own.match(name).hasMatch(), qPrintable(name));

        QTreeWidgetItem* catalogues = showDirectory(
            window, "C:\\", programsFolder + QStringList{"locale", "ru", "LC_MESSAGES"});
        QVERIFY(catalogues);
        QCOMPARE(paneNames(window), (QStringList{"icfiles.mo", "icinfo.mo", "icregs.mo"}));
    }
};

TAVREL_GUI_TEST_MAIN(ProgramsFolderTest)
#include "programs_folder_test.moc"
