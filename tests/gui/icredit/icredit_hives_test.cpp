// Hive files as extra roots: loading, the warnings, a mount left over from a crashed run, a
// failed mount during expansion, the refusal of a file already open, and unloading.
#include "gui_test_main.h"
#include "hive_mount.h"
#include "registry_record.hpp"
#include "registry_record_item.h"
#include "window_fixture.h"

#include <windows.h>

using namespace icredit_test;

namespace {

// A hive whose root holds the value rootValue and the keys k (with its subkey sub) and m, so a
// loaded root lists k and m, k lists sub, and the root's pane shows rootValue.
const std::string simpleHive = hiveText({"[\\]", "\"rootValue\"=sz:\"r\"", "[\\k\\sub]", "[\\m]"});

// Tells whether anything is mounted under HKEY_USERS\icredit; the key is closed again at once, so
// the probe itself never adds to registry_open_handles.
bool mounted() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_USERS, "icredit", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

// Every slot builds its own Window, and the two slots that mount icredit by hand unload it again
// before they end, so no test starts with a mount that another test left.
class IcreditHivesTest : public QObject {
    Q_OBJECT

private slots:
    void aLoadedHiveIsARootAndIsNotLeftMounted() {
        Window w;
        QTreeWidgetItem* hive = w.loadHive("h.dat", simpleHive);
        QVERIFY(hive);
        // The hive root comes after the three roots the window starts with;
        // unloadTakesOnlyAHiveRoot counts the same four top-level items.
        QCOMPARE(w.window->ui.treeWidget->indexOfTopLevelItem(hive), 3);
        QCOMPARE(hive->data(0, Qt::UserRole).toInt(), 1);
        QCOMPARE(childNames(hive), (QStringList{"k", "m"}));
        // The root is kept under the full file name C:\h.dat, although loadHive was given only
        // h.dat.
        QCOMPARE(w.window->mHiveRoots, QStringList{"C:\\h.dat"});
        QVERIFY(w.dialogs.messages().isEmpty());
        // Loading reads the top-level keys and unmounts again before it returns.
        QVERIFY(!mounted());
        QCOMPARE(w.dialogs.fileRequests().first().caption, QString("Open File"));
        QCOMPARE(w.dialogs.fileRequests().first().filter, QString("*.dat"));
        // Reading below the root mounts the file for the moment of the read.
        hive->setExpanded(true);
        // The subkey sub lies below the top level, so the file has to be mounted again to read it;
        // afterwards nothing stays mounted and no handle stays open.
        QCOMPARE(childNames(child(hive, "k")), QStringList{"sub"});
        w.window->ui.treeWidget->setCurrentItem(hive);
        QCOMPARE(paneNames(*w.window), QStringList{"rootValue"});
        QVERIFY(!mounted());
        QCOMPARE(registry_open_handles(), size_t(0));
    }

    // Each row pairs a file with the RegLoadKey code its warning must carry: a text file, a file
    // never written, and a hive the system holds open.
    void filesThatCannotBeMountedAreReported_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("code");
        QTest::newRow("no hive") << "C:\\notes.dat" << int(ERROR_BADDB);
        QTest::newRow("missing") << "C:\\missing.dat" << int(ERROR_FILE_NOT_FOUND);
        QTest::newRow("in use by the system")
            << "C:\\Windows\\System32\\config\\SOFTWARE" << int(ERROR_SHARING_VIOLATION);
    }

    void filesThatCannotBeMountedAreReported() {
        QFETCH(QString, file);
        QFETCH(int, code);
        Window w;
        // notes.dat is written for every row, but only the "no hive" row chooses it.
        w.pc.write('C', "notes.dat", "not a hive\n");
        w.dialogs.answerFiles({file});
        w.dialogs.answerMessage(QMessageBox::Ok);
        w.window->ui.actionLoad_file->trigger();
        QCOMPARE(w.dialogs.messages().size(), 1);
        const dialogs::MessageRequest& warning = w.dialogs.messages().first();
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.title, QString("ZURUZ IC management tool for registry"));
        QCOMPARE(warning.text, QString("Some error(s) was occured while loading hive:\n "
                                       "RegLoadKey error code is %1")
                                   .arg(code));
        // A file that failed still gets a root with no children, yet it is not recorded in
        // mHiveRoots, and it is gone once the keys are reloaded.
        QTreeWidgetItem* hive = root(*w.window, file);
        QVERIFY(hive);
        QCOMPARE(hive->childCount(), 0);
        QVERIFY(w.window->mHiveRoots.isEmpty());
        w.window->ui.actionReload_keys->trigger();
        QVERIFY(!root(*w.window, file));
    }

    // A mount left by a crashed run keeps every load failing with the system's code until it
    // is gone; nothing of it is unloaded by the editor.
    void aMountLeftOverFromACrashedRun() {
        Window w;
        w.pc.write('C', "left.dat", simpleHive);
        // RegLoadKey succeeds only for a process holding the backup and restore privileges, so the
        // test takes them before it mounts by hand.
        enableHivePrivileges();
        // Occupies the mount name the editor uses, as a crashed run would leave it.
        QCOMPARE(RegLoadKeyA(HKEY_USERS, "icredit", "C:\\left.dat"), ERROR_SUCCESS);
        w.dialogs.answerMessage(QMessageBox::Ok);
        QTreeWidgetItem* hive = w.loadHive("h.dat", simpleHive);
        QCOMPARE(w.dialogs.messages().size(), 1);
        QVERIFY(w.dialogs.messages().first().text.endsWith(
            QString("RegLoadKey error code is %1").arg(ERROR_ALREADY_EXISTS)));
        QCOMPARE(hive->childCount(), 0);
        // The editor leaves the stray mount in place; the test removes it itself on the next line.
        QVERIFY(mounted());
        QCOMPARE(RegUnLoadKeyA(HKEY_USERS, "icredit"), ERROR_SUCCESS);
        w.window->ui.actionUnload_file->trigger(); // no current item: nothing happens
        w.window->ui.treeWidget->setCurrentItem(hive);
        w.window->ui.actionUnload_file->trigger();
        QVERIFY(!root(*w.window, "C:\\h.dat"));
        // With the name free again the same file loads with its keys.
        QVERIFY(w.loadHive("h.dat", simpleHive)->childCount() > 0);
    }

    void aFailedMountDuringExpansionLeavesTheKeyExpandable() {
        Window w;
        QTreeWidgetItem* hive = w.loadHive("h.dat", simpleHive);
        w.pc.write('C', "other.dat", simpleHive);
        // The name is taken after the load and before the expansion, so only the read of k's
        // subkeys fails.
        QCOMPARE(RegLoadKeyA(HKEY_USERS, "icredit", "C:\\other.dat"), ERROR_SUCCESS);
        hive->setExpanded(true);
        QCOMPARE(childNames(child(hive, "k")), QStringList());
        // mExpanded stays false after the failed read, and expanding again after the mount is gone
        // reads sub.
        QVERIFY(!static_cast<RegistryRecordItem*>(hive)->mExpanded);
        QCOMPARE(w.window->errors(),
                 QStringList{QString("RegLoadKey error code is %1").arg(ERROR_ALREADY_EXISTS)});
        QCOMPARE(RegUnLoadKeyA(HKEY_USERS, "icredit"), ERROR_SUCCESS);
        hive->setExpanded(false);
        hive->setExpanded(true);
        QCOMPARE(childNames(child(hive, "k")), QStringList{"sub"});
    }

    // Rows spell C:\h.dat with other case, forward slashes and a trailing separator; each must be
    // taken for the file already open.
    void aFileAlreadyOpenIsRefusedByItsNormalisedName_data() {
        QTest::addColumn<QString>("again");
        QTest::newRow("same") << "C:\\h.dat";
        QTest::newRow("other case") << "c:\\H.DAT";
        QTest::newRow("slashes") << "C:/h.dat";
        QTest::newRow("trailing separator") << "C:\\h.dat\\";
    }

    void aFileAlreadyOpenIsRefusedByItsNormalisedName() {
        QFETCH(QString, again);
        Window w;
        w.loadHive("h.dat", simpleHive);
        w.dialogs.answerFiles({again});
        w.dialogs.answerMessage(QMessageBox::Ok);
        w.window->ui.actionLoad_file->trigger();
        QCOMPARE(w.dialogs.messages().size(), 1);
        QCOMPARE(w.dialogs.messages().first().icon, QMessageBox::Information);
        // The message quotes the name as it was chosen, not its normalised form.
        QCOMPARE(w.dialogs.messages().first().text, again + " already opened");
        QCOMPARE(w.window->ui.treeWidget->topLevelItemCount(), 4);
    }

    void unloadTakesOnlyAHiveRoot() {
        Window w;
        QTreeWidgetItem* hive = w.loadHive("h.dat", simpleHive);
        QTreeWidget* tree = w.window->ui.treeWidget;
        // HKEY_CURRENT_USER is a top-level root but not a hive, and k is a key inside the hive;
        // Unload passes over both and takes only the hive root.
        tree->setCurrentItem(root(*w.window, "HKEY_CURRENT_USER"));
        w.window->ui.actionUnload_file->trigger();
        tree->setCurrentItem(child(hive, "k"));
        w.window->ui.actionUnload_file->trigger();
        QCOMPARE(tree->topLevelItemCount(), 4);
        tree->setCurrentItem(hive);
        w.window->ui.actionUnload_file->trigger();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QVERIFY(w.window->mHiveRoots.isEmpty());
        // The same file can be loaded again.
        QVERIFY(w.loadHive("h.dat", simpleHive));
        QCOMPARE(tree->topLevelItemCount(), 4);
    }

    void aCyrillicFileNameIsMounted() {
        Window w;
        // The load succeeds, with no warning and with k and m read, only if the non-ASCII name
        // reaches the mount whole.
        const QString name = QString::fromUtf8("C:\\Профиль.dat");
        w.pc.write('C', "Профиль.dat", simpleHive);
        w.dialogs.answerFiles({name});
        w.window->ui.actionLoad_file->trigger();
        QVERIFY(w.dialogs.messages().isEmpty());
        QCOMPARE(childNames(root(*w.window, name)), (QStringList{"k", "m"}));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditHivesTest)
#include "icredit_hives_test.moc"
