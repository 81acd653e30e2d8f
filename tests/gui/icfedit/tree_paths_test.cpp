// Paths of the rows of the volume tree.
#include "FMain.h"

#include "gui_test_main.h"

#include <QTreeWidgetItem>

class TreePathsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the depth of an item in a volume, Windows, System32 tree and its three
    // expected paths. The volume's mount point "C:\" is kept and a separator follows, so the
    // literal "C:\\\\" expects C: and two backslashes. The device path starts from column 0, and
    // the filesystem path starts from the volume root.
    void paths_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("devicePath");
        QTest::addColumn<QString>("fsPath");
        QTest::newRow("volume") << 0 << "C:\\\\"
                                << "\\Device\\HarddiskVolume2\\"
                                << "\\";
        QTest::newRow("directory") << 1 << "C:\\\\Windows\\"
                                   << "\\Device\\HarddiskVolume2\\Windows\\"
                                   << "\\Windows\\";
        QTest::newRow("subdirectory") << 2 << "C:\\\\Windows\\System32\\"
                                      << "\\Device\\HarddiskVolume2\\Windows\\System32\\"
                                      << "\\Windows\\System32\\";
    }

    void paths() {
        QFETCH(int, depth);
        QFETCH(QString, path);
        QFETCH(QString, devicePath);
        QFETCH(QString, fsPath);
        // Column 0 holds the device name and column 1 the mount point. The child items are owned
        // by the stack item, which deletes them when it goes out of scope.
        QTreeWidgetItem volume(QStringList{"\\Device\\HarddiskVolume2", "C:\\", "NTFS"});
        auto* windows = new QTreeWidgetItem(&volume, QStringList("Windows"));
        auto* system32 = new QTreeWidgetItem(windows, QStringList("System32"));
        QTreeWidgetItem* items[] = {&volume, windows, system32};
        QCOMPARE(FMain::itemPath(items[depth]), path);
        QCOMPARE(FMain::itemDevicePath(items[depth]), devicePath);
        QCOMPARE(FMain::itemFsPath(items[depth]), fsPath);
    }

    // A null item gives an empty string from all three functions.
    void noItemHasNoPath() {
        QCOMPARE(FMain::itemPath(nullptr), QString());
        QCOMPARE(FMain::itemDevicePath(nullptr), QString());
        QCOMPARE(FMain::itemFsPath(nullptr), QString());
    }

    void aMountPointWithASlashGetsNoSecond() {
        // The mount point ends in a forward slash, which becomes one backslash with no second one
        // added: "C:/" and "x" give "C:\x\".
        QTreeWidgetItem volume(QStringList{"dev", "C:/"});
        auto* directory = new QTreeWidgetItem(&volume, QStringList("x"));
        QCOMPARE(FMain::itemPath(directory), QString("C:\\x\\"));
    }
};

TAVREL_GUI_TEST_MAIN(TreePathsTest)
#include "tree_paths_test.moc"
