// The volume and directory tree: volume rows, placeholders, expansion, rebuilds.
#include "editor_fixture.h"
#include "gui_test_main.h"

#include "host_file.h"

#include <QDir>

#include <filesystem>

using namespace editor_test;

class FMainTreeTest : public QObject {
    Q_OBJECT

private slots:
    void volumeRowsComeFromNtfsAndFatVolumes() {
        Editor editor;
        // The new E: copies the last drive but has no file system name; only two rows are
        // expected, so E: is left out.
        editor.pc.config().drives.push_back(editor.pc.config().drives.back());
        auto& exfat = editor.pc.config().drives.back();
        exfat.letter = 'E';
        exfat.file_system = "";
        exfat.serial = 0x1234;
        // apply must come before restart, so that the new window sees the added drive.
        editor.pc.apply();
        editor.restart();
        const FMain& window = *editor.window;
        QCOMPARE(window.ui.twTree->topLevelItemCount(), 2);
        QTreeWidgetItem* c = volumeRow(window, "C:\\");
        QVERIFY(c);
        QCOMPARE(c->text(2), QString("NTFS"));
        // Column 2 holds the file system name, column 3 "N/A" and column 4 a value of 16
        // characters.
        QCOMPARE(c->text(3), QString("N/A"));
        QCOMPARE(c->text(4).size(), 16);
        QVERIFY(volumeRow(window, "D:\\"));
    }

    void aDirectoryWithSubdirectoriesShowsAPlaceholderUntilExpanded() {
        Editor editor;
        editor.write("t/a/x/file.txt");
        editor.write("t/b/file.txt");
        editor.write("t/.hidden/y/file.txt");
        editor.restart();
        QTreeWidgetItem* t = child(volumeRow(*editor.window, "C:\\"), "t");
        QVERIFY(t);
        QCOMPARE(childNames(t), QStringList{"??subdir??"});
        t->setExpanded(true);
        QCOMPARE(childNames(t), (QStringList{".hidden", "a", "b"}));
        QCOMPARE(childNames(child(t, "a")), QStringList{"??subdir??"});
        QCOMPARE(childNames(child(t, "b")), QStringList());
    }

    // A directory link is left out of the tree, even though it points to a directory that is
    // shown.
    void linkedDirectoriesAreNotShown() {
        Editor editor;
        editor.write("t/a/file.txt");
        editor.write("t/b/file.txt");
        std::filesystem::create_directory_symlink(editor.pc.host('C', "t/a"),
                                                  editor.pc.host('C', "t/link"));
        editor.restart();
        QTreeWidgetItem* t = child(volumeRow(*editor.window, "C:\\"), "t");
        t->setExpanded(true);
        QCOMPARE(childNames(t), (QStringList{"a", "b"}));
    }

    void aSingleChildIsReadAgainOnEachExpansion() {
        Editor editor;
        editor.write("one/only/deeper/file.txt");
        editor.restart();
        QTreeWidgetItem* one = child(volumeRow(*editor.window, "C:\\"), "one");
        one->setExpanded(true);
        child(one, "only")->setExpanded(true);
        QCOMPARE(childNames(child(one, "only")), QStringList{"deeper"});
        one->setExpanded(false);
        one->setExpanded(true);
        QCOMPARE(childNames(one), QStringList{"only"});
        QCOMPARE(childNames(child(one, "only")), QStringList{"??subdir??"});
    }

    // The refill drops the current "only" row; whatever row becomes current, the pane must list
    // that folder's files, hidden ones included and sorted by name, and none of the old folder's
    // files.
    void aRefillThatTakesTheCurrentRowListsTheNewCurrentFolder() {
        Editor editor;
        editor.write("one/only/inner.txt");
        editor.write("one/only/deeper/file.txt");
        editor.write("one/top.txt");
        editor.restart();
        FMain& window = *editor.window;
        showDirectory(window, "C:\\", {"one", "only"});
        QCOMPARE(paneNames(window), QStringList{"inner.txt"});
        QTreeWidgetItem* one = child(volumeRow(window, "C:\\"), "one");
        one->setExpanded(false);
        one->setExpanded(true);
        QTreeWidgetItem* current = window.ui.twTree->currentItem();
        QVERIFY(current);
        const QStringList files = QDir(hostFile(FMain::itemPath(current)))
                                      .entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QVERIFY(!files.contains("inner.txt"));
        QCOMPARE(paneNames(window), files);
    }

    // reloadMTab rebuilds the tree and expands again the rows that were expanded; the current row
    // comes back as well, and its path ends in a backslash.
    void aRebuildRestoresExpandedAndCurrentRows() {
        Editor editor;
        editor.write("t/a/x/file.txt");
        editor.write("t/b/file.txt");
        editor.restart();
        FMain& window = *editor.window;
        showDirectory(window, "C:\\", {"t", "a", "x"});
        window.reloadMTab();
        QTreeWidgetItem* t = child(volumeRow(window, "C:\\"), "t");
        QVERIFY(t->isExpanded());
        QVERIFY(child(t, "a")->isExpanded());
        QCOMPARE(FMain::itemPath(window.ui.twTree->currentItem()), QString("C:\\\\t\\a\\x\\"));
        QCOMPARE(paneNames(window), QStringList{"file.txt"});
    }

    // After the rebuild no row is current, and the pane is left empty.
    void aRebuildWithoutASelectedRowLeavesNoneCurrent() {
        Editor editor;
        editor.write("t/file.txt");
        editor.restart();
        FMain& window = *editor.window;
        QTreeWidgetItem* t = showDirectory(window, "C:\\", {"t"});
        t->setSelected(false);
        window.reloadMTab();
        QVERIFY(!window.ui.twTree->currentItem());
        QCOMPARE(window.ui.twList->topLevelItemCount(), 0);
    }

    void subdirectoryProbe() {
        // hasSubdirectories is static and only reads the disk, so it needs no window.
        win32::TemporaryPc pc;
        pc.write('C', "files/a.txt", "x");
        pc.write('C', "hidden/.h/a.txt", "x");
        QVERIFY(!FMain::hasSubdirectories("C:\\files"));
        // A folder whose only subdirectory is dot-named still counts; a missing folder counts as
        // having none.
        QVERIFY(FMain::hasSubdirectories("C:\\hidden"));
        QVERIFY(!FMain::hasSubdirectories("C:\\no such folder"));
    }
};

TAVREL_GUI_TEST_MAIN(FMainTreeTest)
#include "fmain_tree_test.moc"
