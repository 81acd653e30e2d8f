// The list-editing dialog: its rows, filter, order and deletions, and how the main window runs it.
#include "FEditList.h"

#include "editor_fixture.h"
#include "gui_test_main.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

using namespace editor_test;

namespace {

// A main window with a list of C:\t\a.dll and C:\t\b.txt, a record of an unmounted volume and a
// pending addition of C:\t\c.txt.
struct DialogEditor : Editor {
    // Files are written before the list is built and the window restarted, so the new window sees
    // them. The unmounted record and the pending addition are put straight into the window's state
    // after reopen.
    DialogEditor() {
        for (const char* name : {"a.dll", "b.txt", "c.txt"})
            write(std::string("t/") + name);
        makeList("C:\\t.fdb", {"C:\\t\\a.dll", "C:\\t\\b.txt"});
        restart();
        window->listFile = "C:\\t.fdb";
        window->reopen();
        RecordInfo unmounted;
        unmounted.number = 7;
        unmounted.fsKind = 5;
        window->fileList.unmountedRecords.insert(RecordKey("1122334455667788", "etc\\fstab"),
                                                 unmounted);
        window->pendingAdd << "C:\\\\t\\c.txt";
        // The device text of the C: volume row, which record rows and pending rows are expected to
        // show in column 1.
        device = volumeRow(*window, "C:\\")->text(0);
    }
    std::unique_ptr<FEditList> dialog() {
        // The dialog gets the window's list, pending additions and missing records, and the window
        // is passed both as the fourth argument and as the parent.
        return std::make_unique<FEditList>(window->fileList, window->pendingAdd,
                                           window->missingRecords, window.get(), window.get());
    }
    QString device;
};

QTreeWidgetItem* rowWithPath(const FEditList& dialog, const QString& path) {
    for (int i = 0; i < dialog.ui.twList->topLevelItemCount(); ++i) {
        if (dialog.ui.twList->topLevelItem(i)->text(2) == path)
            return dialog.ui.twList->topLevelItem(i);
    }
    return nullptr;
}

QStringList visiblePaths(const FEditList& dialog) {
    QStringList paths;
    for (int i = 0; i < dialog.ui.twList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = dialog.ui.twList->topLevelItem(i);
        // The filter hides rows rather than removing them, so only rows that are not hidden count
        // as visible.
        if (!row->isHidden())
            paths << row->text(2);
    }
    return paths;
}

} // namespace

class FEditListTest : public QObject {
    Q_OBJECT

private slots:
    void rowsOfEveryKind() {
        DialogEditor editor;
        auto dialog = editor.dialog();
        // Four rows: the two records, the unmounted record and the pending addition.
        QCOMPARE(dialog->ui.twList->topLevelItemCount(), 4);
        QTreeWidgetItem* record = rowWithPath(*dialog, "t\\a.dll");
        QCOMPARE(record->text(1), editor.device);
        QCOMPARE(record->text(3), QString("NTFS"));
        QCOMPARE(record->background(0).color(), QColor(216, 245, 212));
        // The row kind is stored under UserRole + 1 of column 1.
        QCOMPARE(record->data(1, Qt::UserRole + 1).toInt(), int(FEditList::RecordRow));
        QTreeWidgetItem* unmounted = rowWithPath(*dialog, "etc\\fstab");
        QCOMPARE(unmounted->text(0), QString("7"));
        QCOMPARE(unmounted->text(1), QString("1122334455667788"));
        // The fsKind of 5 set in DialogEditor must show as "EXT3", and an unmounted row has no
        // background brush.
        QCOMPARE(unmounted->text(3), QString("EXT3"));
        QCOMPARE(unmounted->background(0).style(), Qt::NoBrush);
        QTreeWidgetItem* pending = rowWithPath(*dialog, "t\\c.txt");
        QCOMPARE(pending->text(0), QString());
        QCOMPARE(pending->text(1), editor.device);
        QCOMPARE(pending->text(3), QString());
        QCOMPARE(pending->background(3).color(), QColor(245, 214, 212));
        // A pending row keeps its path as written in pendingAdd, with the doubled backslash, under
        // UserRole.
        QCOMPARE(pending->data(1, Qt::UserRole).toString(), QString("C:\\\\t\\c.txt"));
        // Nothing is selected yet, so deleting is disabled.
        QVERIFY(!dialog->ui.deleteButton->isEnabled());
    }

    void recordsPendingRemovalOrMissingAreLeftOut() {
        DialogEditor editor;
        editor.window->pendingRemove << "C:\\\\t\\a.dll";
        const quint32 b = editor.window->fileList.recordNumbers(editor.device, "t\\b.txt").value(0);
        // The record number of b.txt is looked up so that it can be entered as missing under its
        // Windows path.
        editor.window->missingRecords.insert("C:\\t\\b.txt", b);
        auto dialog = editor.dialog();
        // The record pending removal and the missing record are both left out, which leaves the
        // unmounted row and the pending row.
        QCOMPARE(dialog->ui.twList->topLevelItemCount(), 2);
        QVERIFY(!rowWithPath(*dialog, "t\\a.dll"));
        QVERIFY(!rowWithPath(*dialog, "t\\b.txt"));
    }

    void theFilterIsAWildcardMaskOnThePath() {
        DialogEditor editor;
        auto dialog = editor.dialog();
        // The mask is matched against the path column regardless of case, and bClear brings back
        // all four rows.
        dialog->ui.eFilter->setText("*.DLL");
        QCOMPARE(visiblePaths(*dialog), QStringList{"t\\a.dll"});
        dialog->ui.bClear->click();
        QCOMPARE(visiblePaths(*dialog).size(), 4);
    }

    void fileNumbersSortGreatestFirst() {
        DialogEditor editor;
        auto dialog = editor.dialog();
        // Sorting column 0 ascending puts the greatest file number first, so record 7 leads. The
        // path column sorts as plain text.
        dialog->ui.twList->sortItems(0, Qt::AscendingOrder);
        QCOMPARE(dialog->ui.twList->topLevelItem(0)->text(0), QString("7"));
        for (int i = 1; i < 4; ++i) {
            QVERIFY(dialog->ui.twList->topLevelItem(i - 1)->text(0).toInt() >=
                    dialog->ui.twList->topLevelItem(i)->text(0).toInt());
        }
        dialog->ui.twList->sortItems(2, Qt::AscendingOrder);
        QCOMPARE(dialog->ui.twList->topLevelItem(0)->text(2), QString("etc\\fstab"));
        QCOMPARE(dialog->ui.twList->topLevelItem(3)->text(2), QString("t\\c.txt"));
    }

    void deletingMovesRowsIntoThePendingLists() {
        DialogEditor editor;
        auto dialog = editor.dialog();
        rowWithPath(*dialog, "t\\a.dll")->setSelected(true);
        rowWithPath(*dialog, "t\\c.txt")->setSelected(true);
        QVERIFY(dialog->ui.deleteButton->isEnabled());
        // Answering No leaves all four rows. Answering Yes removes both rows: the pending addition
        // is dropped, and the record moves to pendingRemove with its key kept in removedRecords.
        editor.dialogs.answerMessage(QMessageBox::No);
        dialog->ui.deleteButton->click();
        QCOMPARE(dialog->ui.twList->topLevelItemCount(), 4);
        editor.dialogs.answerMessage(QMessageBox::Yes);
        dialog->ui.deleteButton->click();
        QCOMPARE(dialog->ui.twList->topLevelItemCount(), 2);
        QVERIFY(editor.window->pendingAdd.isEmpty());
        QCOMPARE(editor.window->pendingRemove, QStringList{"C:\\\\t\\a.dll"});
        QCOMPARE(editor.window->removedRecords.value("C:\\\\t\\a.dll"),
                 RecordKey(editor.device, "t\\a.dll"));
        // The confirmation offers Yes as its default button.
        QCOMPARE(editor.dialogs.messages().first().defaultButton, QMessageBox::Yes);
    }

    void theMainWindowShowsTheDeletionAndKeepsThePlace() {
        DialogEditor editor;
        showDirectory(*editor.window, "C:\\", {"t"});
        QSize opened;
        QSize smallest;
        // The timer fires inside the modal loop of editList, while the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<FEditList*>(QApplication::activeModalWidget());
            opened = dialog->size();
            smallest = dialog->minimumSizeHint();
            rowWithPath(*dialog, "t\\a.dll")->setSelected(true);
            editor.dialogs.answerMessage(QMessageBox::Yes);
            dialog->removeItem();
            // The resize before OK sets the size that must be saved.
            dialog->resize(500, 300);
            dialog->ui.okButton->click();
        });
        editor.window->editList();
        // The dialog opens at 400 by 400 unless its minimum size hint is larger. After OK, the
        // deleted file's pane row must read "uncontrolled*".
        QCOMPARE(opened, QSize(400, 400).expandedTo(smallest));
        QCOMPARE(paneRow(*editor.window, "a.dll")->text(0), QString("uncontrolled*"));
        EditorSettings settings;
        QCOMPARE(settings.value("size_").toSize(), QSize(500, 300));
        QVERIFY(settings.contains("pos_"));
        // The stored size and position are cleared so that later tests start without them.
        settings.clear();
    }
};

TAVREL_GUI_TEST_MAIN(FEditListTest)
#include "fedit_list_test.moc"
