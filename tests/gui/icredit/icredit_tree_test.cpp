// The key tree: its roots, reading one level ahead, the hidden control-set link, double-click
// and the rebuild that keeps the expanded and the current keys.
#include "gui_test_main.h"
#include "registry_record.hpp"
#include "registry_record_item.h"
#include "window_fixture.h"

using namespace icredit_test;

class IcreditTreeTest : public QObject {
    Q_OBJECT

private slots:
    // The roots come in this fixed order, each with 0 in its user-role data and its children
    // already read. itemPath joins root and key with a NUL, so a root gives its name plus NUL and
    // an empty key part. registryLocation joins them with a backslash, leaving a trailing one.
    void theThreeRootsComeFirstAndAreRead() {
        Window w;
        QTreeWidget* tree = w.window->ui.treeWidget;
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("HKEY_LOCAL_MACHINE\\Software"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QString("HKEY_LOCAL_MACHINE\\System"));
        QCOMPARE(tree->topLevelItem(2)->text(0), QString("HKEY_CURRENT_USER"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tree->topLevelItem(i)->data(0, Qt::UserRole).toInt(), 0);
            QVERIFY(tree->topLevelItem(i)->childCount() > 0);
        }
        QVERIFY(tree->isHeaderHidden());
        QCOMPARE(icredit::itemPath(tree->topLevelItem(2)), QString("HKEY_CURRENT_USER") + QChar(0));
        QCOMPARE(icredit::registryLocation(tree->topLevelItem(2)), QString("HKEY_CURRENT_USER\\"));
    }

    void currentControlSetIsHiddenAtEveryLevel() {
        Window w;
        QTreeWidgetItem* system = root(*w.window, "HKEY_LOCAL_MACHINE\\System");
        QVERIFY(childNames(system).contains("ControlSet001"));
        QVERIFY(!childNames(system).contains("CurrentControlSet", Qt::CaseInsensitive));
        // CurrentControlSet is matched in any letter case and at any depth, and a key below it
        // goes with it. Here only "a", then "b", then "kept" survive the four lines.
        QTreeWidgetItem* hive =
            w.loadHive("ccs.dat", hiveText({"[\\currentcontrolset]", "[\\a\\CURRENTCONTROLSET]",
                                            "[\\a\\b\\CurrentControlSet\\c]", "[\\a\\b\\kept]"}));
        QCOMPARE(childNames(hive), QStringList{"a"});
        hive->setExpanded(true);
        QCOMPARE(childNames(child(hive, "a")), QStringList{"b"});
        child(hive, "a")->setExpanded(true);
        QCOMPARE(childNames(child(child(hive, "a"), "b")), QStringList{"kept"});
    }

    void expansionReadsOneLevelAhead() {
        Window w;
        QTreeWidgetItem* hive =
            w.loadHive("deep.dat", hiveText({"[\\one\\two\\three\\four]", "[\\one\\leaf]"}));
        QTreeWidgetItem* one = child(hive, "one");
        QCOMPARE(childNames(one), QStringList());
        // Clearing the call log first leaves in it only the reads that the next expansion
        // triggers.
        registry_calls_clear();
        hive->setExpanded(true);
        // The children of the expanded key get their own children, and nothing deeper is read.
        QCOMPARE(childNames(one), (QStringList{"leaf", "two"}));
        QCOMPARE(childNames(child(one, "two")), QStringList());
        for (const RegistryCall& call : registry_calls())
            QVERIFY2(!QString::fromStdString(call.key).contains("two"), call.key.c_str());
        registry_calls_clear();
        one->setExpanded(true);
        QCOMPARE(childNames(child(one, "two")), QStringList{"three"});
        QCOMPARE(childNames(child(child(one, "two"), "three")), QStringList());
        for (const RegistryCall& call : registry_calls())
            QVERIFY2(!QString::fromStdString(call.key).contains("three"), call.key.c_str());
        // Collapsing and expanding again reads nothing.
        one->setExpanded(false);
        registry_calls_clear();
        one->setExpanded(true);
        QVERIFY(registry_calls().empty());
    }

    // Each OS version is applied to the PC before the restart, so the restart reopens the running
    // registry's keys under that version. Every RegOpenKeyExA call must carry the mask paired with
    // the version, and at least one such call must happen.
    void keysOfTheRunningRegistryAreOpenedInTheViewOfTheOsVersion() {
        Window w;
        for (const auto& [major, minor, access] :
             {std::tuple<int, int, uint32_t>{5, 1, 0x20019u}, {6, 1, 0x20119u}}) {
            w.pc.config().os.major = major;
            w.pc.config().os.minor = minor;
            w.pc.apply();
            registry_calls_clear();
            w.restart();
            bool opened = false;
            for (const RegistryCall& call : registry_calls())
                if (call.function == "RegOpenKeyExA") {
                    QCOMPARE(call.access, access);
                    opened = true;
                }
            QVERIFY(opened);
        }
    }

    // A double-click reads one level further than expansion did, reads the key's values into the
    // pane and sets mExpanded. The second double-click then makes no registry call.
    void doubleClickReadsSubkeysAndValuesOnce() {
        Window w;
        QTreeWidgetItem* hive = w.loadHive(
            "dbl.dat", hiveText({"[\\k]", "\"v\"=dword:00000001", "[\\k\\sub\\deeper]"}));
        hive->setExpanded(true);
        QTreeWidgetItem* k = child(hive, "k");
        QCOMPARE(childNames(child(k, "sub")), QStringList());
        // Making k current first puts its values in the pane. Emitting the signal directly stands
        // in for a mouse double-click.
        w.window->ui.treeWidget->setCurrentItem(k);
        emit w.window->ui.treeWidget->itemDoubleClicked(k, 0);
        QCOMPARE(childNames(child(k, "sub")), QStringList{"deeper"});
        QCOMPARE(paneNames(*w.window), QStringList{"v"});
        QVERIFY(static_cast<RegistryRecordItem*>(k)->mExpanded);
        registry_calls_clear();
        emit w.window->ui.treeWidget->itemDoubleClicked(k, 0);
        QVERIFY(registry_calls().empty());
    }

    void reloadKeepsTheExpandedAndTheCurrentKeys() {
        Window w;
        QTreeWidgetItem* hive =
            w.loadHive("re.dat", hiveText({"[\\a\\b\\c]", "\"v\"=sz:\"x\"", "[\\z]"}));
        hive->setExpanded(true);
        child(hive, "a")->setExpanded(true);
        QTreeWidgetItem* b = child(child(hive, "a"), "b");
        w.window->ui.treeWidget->setCurrentItem(child(b, "c"));
        // The hive file is rewritten after the tree is built. The reload must therefore show "new"
        // and drop "z", while restoring the expanded keys, the current key by its path and the
        // pane's new value "w".
        w.pc.write('C', "re.dat",
                   hiveText({"[\\a\\b\\c]", "\"v\"=sz:\"x\"", "\"w\"=sz:\"y\"", "[\\new]"}));
        w.window->ui.actionReload_keys->trigger();
        QVERIFY(w.window->ui.actionReload_keys->isEnabled());
        QTreeWidgetItem* again = root(*w.window, "C:\\re.dat");
        QVERIFY(again);
        QCOMPARE(childNames(again), (QStringList{"a", "new"}));
        QVERIFY(again->isExpanded());
        QVERIFY(child(again, "a")->isExpanded());
        QTreeWidgetItem* current = w.window->ui.treeWidget->currentItem();
        QVERIFY(current);
        // The hive and the key path are joined by a NUL, and the key's own parts by backslashes.
        QCOMPARE(icredit::itemPath(current), QString("C:\\re.dat") + QChar(0) + "a\\b\\c");
        QVERIFY(current->isSelected());
        QCOMPARE(paneNames(*w.window), (QStringList{"v", "w"}));
    }

    void selectingAnUnreadKeyReadsItsSubkeys() {
        Window w;
        // Roots have their children read, but not their grandchildren, so Control Panel starts
        // empty until it is made current.
        QTreeWidgetItem* panel = child(root(*w.window, "HKEY_CURRENT_USER"), "Control Panel");
        QVERIFY(panel);
        QCOMPARE(panel->childCount(), 0);
        w.window->ui.treeWidget->setCurrentItem(panel);
        QVERIFY(childNames(panel).contains("Desktop"));
        // The status text holds the key's location, the record count and the modification state,
        // separated by runs of spaces.
        QCOMPARE(w.window->ui.statusBar->currentMessage(),
                 QString("HKEY_CURRENT_USER\\Control Panel          Number of records 0          "
                         "Not modified"));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditTreeTest)
#include "icredit_tree_test.moc"
