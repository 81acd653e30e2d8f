// The file pane: rows, filter, marks, keys, the status line and the Edit menu.
#include "editor_fixture.h"
#include "gui_test_main.h"
#include "mark_state.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QTimer>

using namespace editor_test;

namespace {

// Hands the key straight to the window's event filter as if the file pane had received it, so the
// test needs no focus and no visible window.
void press(FMain& window, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    window.eventFilter(window.ui.twList, &event);
}

// The mark column's text, such as "controlled", or "controlled*" while the change is still
// pending.
QString state(const FMain& window, const QString& name) {
    return paneRow(window, name)->text(0);
}

// An editor with a list of C:\t\listed.txt open, showing C:\t.
struct ListEditor : Editor {
    // Four files, one of them on the list; restart gives a fresh window, and setting listFile and
    // reopening loads C:\t.fdb into it before C:\t is shown in the pane.
    ListEditor() {
        write("t/listed.txt", "12345");
        write("t/other.txt");
        write("t/Alpha.DLL");
        write("t/alpha.dll.bak");
        makeList("C:\\t.fdb", {"C:\\t\\listed.txt"});
        restart();
        window->listFile = "C:\\t.fdb";
        window->reopen();
        showDirectory(*window, "C:\\", {"t"});
    }
};

// setChecked emits toggled but not triggered, so the handler is called directly to re-read the
// pane.
void showStreams(FMain& window) {
    window.ui.actionShow_NTFS_streams->setChecked(true);
    window.showNtfsStreams();
}

// What a context menu of the pane offered, and its choice.
struct ContextMenu {
    // The texts of the menu's actions, in menu order.
    QStringList actions;
    // Whether each action was enabled, in the same order as actions.
    QList<bool> enabled;
};

// Opens the pane's context menu and, while it runs, notes its actions and triggers the one with
// the text `choice` (none: the menu is closed without a choice).
ContextMenu runContextMenu(FMain& window, const QString& choice) {
    ContextMenu seen;
    // The zero-delay timer fires inside the menu's own event loop, once the menu is up; if no
    // popup is active, the lists stay empty and nothing is chosen.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            seen.actions << action->text();
            seen.enabled << action->isEnabled();
            if (action->text() == choice)
                chosen = action;
        }
        // Closing first lets the menu's loop end once the lambda returns; the chosen action still
        // runs here, before eventFilter returns.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(50, 50));
    window.eventFilter(window.ui.twList, &event);
    return seen;
}

} // namespace

class FMainPaneTest : public QObject {
    Q_OBJECT

private slots:
    // The images the program's start-up brings in, before any window caches its icons.
    void initTestCase() { Q_INIT_RESOURCE(icfedit); }

    // Column 0 holds the mark text and, under UserRole, the mark as an int (Controlled is 0);
    // column 1 the name, 2 the size, 3 the time; names sort without regard to case, so "Alpha.DLL"
    // comes before "alpha.dll.bak".
    void filesAreListedWithSizeTimeAndMark() {
        ListEditor editor;
        const FMain& window = *editor.window;
        QCOMPARE(paneNames(window),
                 (QStringList{"Alpha.DLL", "alpha.dll.bak", "listed.txt", "other.txt"}));
        QTreeWidgetItem* listed = paneRow(window, "listed.txt");
        QCOMPARE(listed->text(0), QString("controlled"));
        QCOMPARE(listed->data(0, Qt::UserRole).toInt(), 0);
        QCOMPARE(listed->text(2), QString("5"));
        QVERIFY(
            QRegExp("\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d").exactMatch(listed->text(3)));
        QCOMPARE(state(window, "other.txt"), QString("uncontrolled"));
    }

    // A key of 0 means nothing is pressed and the file keeps its first mark; pending marks share
    // the icon of the mark they lead to.
    void eachMarkShowsItsIcon_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("image");
        QTest::newRow("controlled") << "listed.txt" << 0 << int(Controlled) << "accept";
        QTest::newRow("uncontrolled") << "other.txt" << 0 << int(Uncontrolled) << "cancel";
        QTest::newRow("to be added")
            << "other.txt" << int(Qt::Key_Insert) << int(AddPending) << "accept";
        QTest::newRow("to be removed")
            << "listed.txt" << int(Qt::Key_Delete) << int(RemovePending) << "cancel";
    }

    void eachMarkShowsItsIcon() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(int, mark);
        QFETCH(QString, image);
        ListEditor editor;
        FMain& window = *editor.window;
        if (key) {
            selectRows(window, {name});
            press(window, Qt::Key(key));
        }
        QTreeWidgetItem* row = paneRow(window, name);
        QCOMPARE(row->data(0, Qt::UserRole).toInt(), mark);
        // The icon is checked at both sizes, so both images must be in the resources; the pixmap
        // is converted because its format may differ from the loaded image's.
        for (int size : {16, 48}) {
            const QImage expected(QString(":/images/%1%2.png").arg(image).arg(size));
            // A null image would mean the resource was not found, and the comparison would then
            // prove nothing.
            QVERIFY(!expected.isNull());
            const QIcon shown = qvariant_cast<QIcon>(row->data(0, Qt::DecorationRole));
            QCOMPARE(shown.pixmap(size, size).toImage().convertToFormat(expected.format()),
                     expected);
        }
    }

    // "*.dll" matches both names with ".dll" inside them, whatever their case; "A" matches no
    // other name, since "listed.txt" and "other.txt" have no a; "[" is an unclosed bracket and
    // matches nothing; bClear brings back all four rows.
    void theFilterIsFoundAnywhereWithoutRegardToCase() {
        ListEditor editor;
        FMain& window = *editor.window;
        window.ui.eFilter->setText("*.dll");
        QCOMPARE(paneNames(window), (QStringList{"Alpha.DLL", "alpha.dll.bak"}));
        window.ui.eFilter->setText("A");
        QCOMPARE(paneNames(window), (QStringList{"Alpha.DLL", "alpha.dll.bak"}));
        window.ui.eFilter->setText("[");
        QCOMPARE(paneNames(window), QStringList());
        window.ui.bClear->click();
        QCOMPARE(paneNames(window).size(), 4);
    }

    // Unlike the pane filter, the mask must match the whole name: "alpha.dll.bak" does not end in
    // ".dll", so only "Alpha.DLL" is selected.
    void selectByFilterMatchesWholeNames() {
        ListEditor editor;
        FMain& window = *editor.window;
        editor.dialogs.answerText(QString("*.dll"));
        window.selectMask();
        QList<QString> selected;
        for (QTreeWidgetItem* row : window.ui.twList->selectedItems())
            selected << row->text(1);
        QCOMPARE(selected, QList<QString>{"Alpha.DLL"});
    }

    // Insert marks an uncontrolled file for adding and stars the title; Delete on that same file
    // drops the pending add and the star. Delete on a listed file marks it for removal and keeps
    // its record, whose second part is the path below the volume, without the drive.
    void keysMarkAndUnmark() {
        ListEditor editor;
        FMain& window = *editor.window;
        selectRows(window, {"other.txt"});
        press(window, Qt::Key_Insert);
        QCOMPARE(state(window, "other.txt"), QString("controlled*"));
        QCOMPARE(window.pendingAdd, QStringList{"C:\\\\t\\other.txt"});
        QVERIFY(window.windowTitle().endsWith('*'));
        press(window, Qt::Key_Delete);
        QCOMPARE(state(window, "other.txt"), QString("uncontrolled"));
        QVERIFY(window.pendingAdd.isEmpty());
        QVERIFY(!window.windowTitle().endsWith('*'));

        selectRows(window, {"listed.txt"});
        press(window, Qt::Key_Delete);
        QCOMPARE(state(window, "listed.txt"), QString("uncontrolled*"));
        QCOMPARE(window.pendingRemove, QStringList{"C:\\\\t\\listed.txt"});
        QCOMPARE(window.removedRecords.value("C:\\\\t\\listed.txt").second,
                 QString("t\\listed.txt"));
    }

    // The first press finds an uncontrolled row and controls every selected row, leaving
    // listed.txt as it was; the second finds all of them controlled and uncontrols them, which
    // removes the pending add. With nothing selected, a press changes nothing.
    void spaceControlsAMixedSelection() {
        ListEditor editor;
        FMain& window = *editor.window;
        selectRows(window, {"listed.txt", "other.txt"});
        press(window, Qt::Key_Space);
        QCOMPARE(state(window, "listed.txt"), QString("controlled"));
        QCOMPARE(state(window, "other.txt"), QString("controlled*"));
        press(window, Qt::Key_Space);
        QCOMPARE(state(window, "listed.txt"), QString("uncontrolled*"));
        QCOMPARE(state(window, "other.txt"), QString("uncontrolled"));
        selectRows(window, {});
        press(window, Qt::Key_Space);
        QCOMPARE(window.pendingRemove.size(), 1);
    }

    // Each double-click flips the row's mark, so two of them bring listed.txt back to plain
    // "controlled".
    void doubleClickToggles() {
        ListEditor editor;
        FMain& window = *editor.window;
        selectRows(window, {"listed.txt"});
        window.itemDoubleClicked(paneRow(window, "listed.txt"), 1);
        QCOMPARE(state(window, "listed.txt"), QString("uncontrolled*"));
        window.itemDoubleClicked(paneRow(window, "listed.txt"), 1);
        QCOMPARE(state(window, "listed.txt"), QString("controlled"));
    }

    // Enabled states are read before the choice runs. In the second menu other.txt is already
    // pending add, so both rows count as controlled and only Uncontrol is enabled; an empty
    // selection disables both, and closing the menu changes nothing.
    void theContextMenuOffersControlAndUncontrolForTheSelection() {
        ListEditor editor;
        FMain& window = *editor.window;
        selectRows(window, {"other.txt"});
        const ContextMenu menu = runContextMenu(window, "Control");
        QCOMPARE(menu.actions, (QStringList{"Control", "Uncontrol"}));
        QCOMPARE(menu.enabled, (QList<bool>{true, false}));
        QCOMPARE(state(window, "other.txt"), QString("controlled*"));

        selectRows(window, {"listed.txt", "other.txt"});
        QCOMPARE(runContextMenu(window, "Uncontrol").enabled, (QList<bool>{false, true}));
        QCOMPARE(state(window, "listed.txt"), QString("uncontrolled*"));
        QCOMPARE(state(window, "other.txt"), QString("uncontrolled"));

        selectRows(window, {});
        QCOMPARE(runContextMenu(window, QString()).enabled, (QList<bool>{false, false}));
        QCOMPARE(window.pendingRemove.size(), 1);
        QVERIFY(window.pendingAdd.isEmpty());
    }

    // One stream is on a file and one on the directory t itself; the 14 is the length of the
    // stream's text and the 2 that of "ab". The directory's stream is named ":folder" and sorts
    // first; a file's stream follows its file. Stream rows show no time and are shaded in all four
    // columns.
    void streamRowsFollowTheirFilesOnNtfsOnly() {
        ListEditor editor;
        editor.pc.write_stream('C', "t/other.txt", "Zone.Identifier", "[ZoneTransfer]");
        editor.pc.write_stream('C', "t", "folder", "ab");
        editor.pc.write('D', "d/plain.txt", "x");
        FMain& window = *editor.window;
        QCOMPARE(paneNames(window).size(), 4);
        showStreams(window);
        QCOMPARE(paneNames(window),
                 (QStringList{":folder", "Alpha.DLL", "alpha.dll.bak", "listed.txt", "other.txt",
                              "other.txt:Zone.Identifier"}));
        QTreeWidgetItem* stream = paneRow(window, "other.txt:Zone.Identifier");
        QCOMPARE(stream->text(2), QString("14"));
        QCOMPARE(stream->text(3), QString());
        for (int column = 0; column < 4; ++column)
            QCOMPARE(stream->background(column).color(), QColor("#708090"));
        QCOMPARE(paneRow(window, ":folder")->text(2), QString("2"));

        // Stream rows are marked on their own: the file other.txt stays uncontrolled, and the
        // directory's stream path ends in ":folder" right after the directory name.
        selectRows(window, {"other.txt:Zone.Identifier", ":folder"});
        press(window, Qt::Key_Insert);
        QCOMPARE(window.pendingAdd,
                 (QStringList{"C:\\\\t\\other.txt:Zone.Identifier", "C:\\\\t:folder"}));
        QCOMPARE(state(window, "other.txt:Zone.Identifier"), QString("controlled*"));
        QCOMPARE(state(window, "other.txt"), QString("uncontrolled"));

        // A file's streams go with the file: the filter looks at the file's name.
        window.ui.eFilter->setText("zone");
        QCOMPARE(paneNames(window), QStringList());
        window.ui.eFilter->setText("OTHER");
        QCOMPARE(paneNames(window), (QStringList{"other.txt", "other.txt:Zone.Identifier"}));
        window.ui.eFilter->setText("fold");
        QCOMPARE(paneNames(window), QStringList{":folder"});
        window.ui.eFilter->clear();

        // A fresh window with streams shown lists only plain.txt for D:\d.
        editor.restart();
        showStreams(*editor.window);
        showDirectory(*editor.window, "D:\\", {"d"});
        QCOMPARE(paneNames(*editor.window), QStringList{"plain.txt"});
    }

    // Page 0 is the list view and page 1 the detailed tree; a mode of -1 marks the detailed view,
    // for which the list view's look is not checked.
    void theViewSwitchShowsOnePageWithItsLook_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("iconSize");
        QTest::addColumn<QSize>("gridSize");
        QTest::newRow("icons") << "aAsIcons" << 0 << int(QListView::IconMode) << QSize(48, 48)
                               << QSize(128, 96);
        QTest::newRow("list") << "aAsList" << 0 << int(QListView::ListMode) << QSize(16, 16)
                              << QSize();
        QTest::newRow("detailed") << "aAsDetailed" << 1 << -1 << QSize() << QSize();
    }
    void theViewSwitchShowsOnePageWithItsLook() {
        QFETCH(QString, action);
        QFETCH(int, page);
        QFETCH(int, mode);
        QFETCH(QSize, iconSize);
        QFETCH(QSize, gridSize);
        Editor editor;
        FMain& window = *editor.window;
        // A new window starts on the detailed page.
        QCOMPARE(window.ui.swList->currentIndex(), 1);
        const QList<QAction*> views{window.ui.aAsIcons, window.ui.aAsList, window.ui.aAsDetailed};
        QAction* chosen = window.findChild<QAction*>(action);
        // Every other view starts checked and the chosen one unchecked, so the later check shows
        // that the handler leaves exactly the chosen view checked.
        for (QAction* view : views)
            view->setChecked(view != chosen);
        chosen->trigger();
        for (QAction* view : views)
            QCOMPARE(view->isChecked(), view == chosen);
        QCOMPARE(window.ui.swList->currentIndex(), page);
        if (mode < 0)
            return;
        QCOMPARE(int(window.ui.lwList->viewMode()), mode);
        QCOMPARE(window.ui.lwList->iconSize(), iconSize);
        QCOMPARE(window.ui.lwList->gridSize(), gridSize);
    }

    // The status line joins the folder, the record count and the modified state with ten spaces.
    // Controlling two more files makes 3 records: the listed one plus two pending adds. Save
    // follows the modified state while Save As is enabled as soon as a list is open, and the
    // window's line comes back after another message is shown.
    void theStatusLineCountsRecordsAndPendingMarks() {
        ListEditor editor;
        FMain& window = *editor.window;
        QCOMPARE(window.statusBar()->currentMessage(),
                 QString("C:\\t\\          Number of records 1          Not modified"));
        QVERIFY(!window.ui.aSave->isEnabled());
        QVERIFY(window.ui.aSaveAs->isEnabled());
        selectRows(window, {"other.txt", "Alpha.DLL"});
        window.watch();
        QCOMPARE(window.statusBar()->currentMessage(),
                 QString("C:\\t\\          Number of records 3          Modified"));
        QVERIFY(window.ui.aSave->isEnabled());
        window.statusBar()->showMessage("something else");
        QVERIFY(window.statusBar()->currentMessage().contains("Number of records 3"));
    }

    // Without a list, Save As is disabled as well as Save.
    void anEmptyEditorHasNothingToSave() {
        Editor editor;
        FMain& window = *editor.window;
        QVERIFY(window.statusBar()->currentMessage().contains("Number of records 0"));
        QVERIFY(window.statusBar()->currentMessage().endsWith("Not modified"));
        QVERIFY(!window.ui.aSave->isEnabled());
        QVERIFY(!window.ui.aSaveAs->isEnabled());
    }

    // Control is enabled when any selected row is uncontrolled, and Uncontrol when any selected
    // row is controlled.
    void theEditMenuFollowsTheSelection_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("uncontrol");
        QTest::newRow("none") << QStringList() << false << false;
        QTest::newRow("uncontrolled") << QStringList{"other.txt"} << true << false;
        QTest::newRow("controlled") << QStringList{"listed.txt"} << false << true;
        QTest::newRow("both") << QStringList{"listed.txt", "other.txt"} << true << true;
    }

    void theEditMenuFollowsTheSelection() {
        QFETCH(QStringList, rows);
        QFETCH(bool, control);
        QFETCH(bool, uncontrol);
        ListEditor editor;
        FMain& window = *editor.window;
        selectRows(window, rows);
        window.updateMenu();
        QCOMPARE(window.ui.aWatch->isEnabled(), control);
        QCOMPARE(window.ui.aUnwatch->isEnabled(), uncontrol);
    }

    // Focus coming to the pane must not shrink a selection of two rows to its current row.
    void focusKeepsAMultipleSelection() {
        ListEditor editor;
        FMain& window = *editor.window;
        selectRows(window, {"listed.txt", "other.txt"});
        QFocusEvent focus(QEvent::FocusIn);
        window.eventFilter(window.ui.twList, &focus);
        QCOMPARE(window.ui.twList->selectedItems().size(), 2);
        QVERIFY(window.ui.twList->currentItem()->isSelected());
    }

    // Nothing is stored before the first close; closing writes the size and each column width
    // under the widget's name and column number, including the tree's column 4. The settings are
    // cleared at the end so that later tests start from the defaults.
    void settingsHaveDefaultsAndComeBack() {
        Editor editor;
        FMain& window = *editor.window;
        QCOMPARE(window.size(), QSize(800, 600));
        QVERIFY(!EditorSettings().contains("size"));
        window.resize(640, 480);
        window.ui.twList->setColumnWidth(1, 77);
        window.close();
        EditorSettings settings;
        QCOMPARE(settings.value("size").toSize(), QSize(640, 480));
        QCOMPARE(settings.value("ui.twList_1").toInt(), 77);
        QVERIFY(settings.contains("ui.twTree_4"));
        editor.restart();
        QCOMPARE(editor.window->size(), QSize(640, 480));
        QCOMPARE(editor.window->ui.twList->columnWidth(1), 77);
        settings.clear();
    }
};

TAVREL_GUI_TEST_MAIN(FMainPaneTest)
#include "fmain_pane_test.moc"
