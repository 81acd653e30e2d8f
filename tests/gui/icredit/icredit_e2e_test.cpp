// The editor as an administrator works with it, against the real icregs (through the icregs.bat
// installed beside the GUI programs) on a fresh simulated PC.
#include "gui_test_main.h"
#include "tool_run.h"
#include "window_fixture.h"

#include <QFile>

using namespace icredit_test;

namespace {

const QString listFile = "C:\\Users\\Administrator\\Lists\\keys.rdb";
const QString title = "ZURUZ IC management tool for registry";
const std::string hiveWithAll =
    hiveText({"[\\Software\\Tavrel]", "\"Mode\"=sz:\"on\"", "[\\Software\\Other]"});
const std::string hiveWithoutOther = hiveText({"[\\Software\\Tavrel]", "\"Mode\"=sz:\"on\""});
const std::string hiveWithoutMode = hiveText({"[\\Software\\Tavrel]"});

QByteArray listBytes(const win32::TemporaryPc& pc) {
    QFile file(QString::fromStdString(pc.host('C', "Users/Administrator/Lists/keys.rdb")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `icregs -c` lists of the file.
QString listedByIcregs() {
    const ToolRun run = runToolOnce("icregs", {"-f", listFile, "-c"});
    return run.output;
}

void check(QTreeWidgetItem* key) {
    key->treeWidget()->setCurrentItem(key);
    key->setCheckState(0, Qt::Checked);
}

void toggle(icredit& window, const QString& value) {
    QTreeWidgetItem* row = paneRow(window, value);
    QVERIFY(row);
    emit window.ui.treeWidget_2->itemDoubleClicked(row, 0);
}

} // namespace

class IcreditE2eTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("PATH", QByteArray(ICREGS_BAT_DIR) + ':' + qgetenv("PATH")); }

    void anAdministratorsDay() {
        Window w;
        w.pc.write('C', "Users/Administrator/Lists/readme.txt", "lists live here");

        // Keys and values of the running registry and of a hive file, marked.
        check(showKey(*w.window, "HKEY_LOCAL_MACHINE\\Software", {"velmarion", "ZURUZ"}));
        showKey(*w.window, "HKEY_CURRENT_USER", {"Control Panel", "International"});
        toggle(*w.window, "Locale");
        QTreeWidgetItem* hive = w.loadHive("user.dat", hiveWithAll);
        QVERIFY(hive);
        check(showKey(*w.window, "C:\\user.dat", {"Software", "Tavrel"}));
        toggle(*w.window, "Mode");
        QCOMPARE(paneRow(*w.window, "Mode")->text(0), QString("controlled*"));
        QCOMPARE(w.window->windowTitle(), title + '*');
        QCOMPARE(w.window->mAddedPaths.size(), 4);

        // Saved: no list is open, so Save asks for a name.
        w.dialogs.answerFiles({listFile});
        w.window->ui.actionSave->trigger();
        QVERIFY2(w.dialogs.messages().isEmpty(), qPrintable(w.messageTexts().join('|')));
        QCOMPARE(w.window->windowTitle(), title);
        QCOMPARE(w.window->listedPaths().size(), 4);
        QVERIFY(w.window->close());

        // Started again with the list: every mark is there.
        w.restart();
        w.window->openFile(listFile);
        QCOMPARE(w.window->ui.lineEdit_2->text(), listFile);
        QCOMPARE(showKey(*w.window, "HKEY_LOCAL_MACHINE\\Software", {"velmarion", "ZURUZ"})
                     ->checkState(0),
                 Qt::Checked);
        showKey(*w.window, "HKEY_CURRENT_USER", {"Control Panel", "International"});
        QCOMPARE(paneRow(*w.window, "Locale")->text(0), QString("controlled"));
        QCOMPARE(paneRow(*w.window, "sLanguage")->text(0), QString("uncontrolled"));
        w.loadHive("user.dat", hiveWithAll);
        QCOMPARE(showKey(*w.window, "C:\\user.dat", {"Software", "Tavrel"})->checkState(0),
                 Qt::Checked);
        QCOMPARE(paneRow(*w.window, "Mode")->text(0), QString("controlled"));
        QCOMPARE(child(child(root(*w.window, "C:\\user.dat"), "Software"), "Other")->checkState(0),
                 Qt::Unchecked);

        // The card is told where the list is; icregs reads the same list.
        w.dialogs.answerMessage(QMessageBox::Yes);
        w.dialogs.answerMessage(QMessageBox::Ok);
        w.window->ui.actionExport->trigger();
        QCOMPARE(w.messageTexts().last(),
                 QString("File %1 was successfully exported.").arg(listFile));
        QCOMPARE(runToolOnce("icregs", {"-g"}).output.trimmed(), listFile);
        const QString listed = listedByIcregs();
        for (const QString& entry : {"velmarion\\ZURUZ", "Control Panel\\International;Locale",
                                     "Software\\Tavrel;", "Software\\Tavrel;Mode"})
            QVERIFY2(listed.contains(entry), qPrintable(listed));

        // A save that icregs refuses half way leaves the list file as it was and every change
        // pending: the key marked last went from the hive file before the save.
        const QByteArray saved = listBytes(w.pc);
        QVERIFY(!saved.isEmpty());
        showKey(*w.window, "HKEY_LOCAL_MACHINE\\Software", {"velmarion", "ZURUZ"})
            ->setCheckState(0, Qt::Unchecked);
        check(showKey(*w.window, "C:\\user.dat", {"Software", "Other"}));
        w.pc.write('C', "user.dat", hiveWithoutOther);
        w.dialogs.answerMessage(QMessageBox::Ok);
        const int asked = w.dialogs.messages().size();
        w.window->ui.actionSave->trigger();
        QCOMPARE(w.dialogs.messages().size(), asked + 1);
        QCOMPARE(w.dialogs.messages().last().icon, QMessageBox::Critical);
        QCOMPARE(listBytes(w.pc), saved);
        QCOMPARE(w.window->mRemovedPaths.size(), 1);
        QCOMPARE(w.window->mAddedPaths.size(), 1);
        QCOMPARE(w.window->windowTitle(), title + '*');
        QCOMPARE(w.window->listedPaths().size(), 4);

        // The changes are given up; a value gone from the hive file is reported when the list
        // opens, removed at the next save, and not reported again.
        w.pc.write('C', "user.dat", hiveWithoutMode);
        w.dialogs.answerMessage(QMessageBox::No);
        w.dialogs.answerFiles({listFile});
        w.window->ui.actionOpen->trigger();
        QCOMPARE(w.dialogs.filesLists().size(), 1);
        QCOMPARE(w.dialogs.filesLists()[0].entries,
                 QStringList{"C:\\user.dat\\Software\\Tavrel\\Mode"});
        QCOMPARE(w.window->windowTitle(), title + '*');
        w.dialogs.answerMessage(QMessageBox::Ok);
        w.window->ui.actionSave->trigger();
        QCOMPARE(w.messageTexts().last(), QString("Operation completed successfully."));
        QCOMPARE(w.window->listedPaths().size(), 3);
        QVERIFY(!listedByIcregs().contains("Tavrel;Mode"));
        w.dialogs.answerFiles({listFile});
        w.window->ui.actionOpen->trigger();
        QCOMPARE(w.dialogs.filesLists().size(), 1);
        QCOMPARE(w.window->windowTitle(), title);
        QVERIFY2(w.dialogs.unexpected().isEmpty(), qPrintable(w.dialogs.unexpected().join('|')));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditE2eTest)
#include "icredit_e2e_test.moc"
