// The marks of keys and values: the pending lists, the state texts with their icons, the check
// boxes of the key tree, and the operations that change them.
#include "icredit.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

namespace {

// Builds one icon from two resource files, e.g. "accept" gives ":/images/accept16.png" at 16x16
// and ":/images/accept48.png" at 48x48, so Qt can choose the closer size where the icon is drawn.
QIcon markIcon(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/") + name + QStringLiteral("16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/images/") + name + QStringLiteral("48.png"), QSize(48, 48));
    return icon;
}

// Both icons are built on the first call only and are then shared by every later call; true gives
// the accept icon, false the cancel icon.
QIcon stateIcon(bool controlled) {
    static const QIcon accept = markIcon("accept");
    static const QIcon cancel = markIcon("cancel");
    return controlled ? accept : cancel;
}

// The icon follows the text: a row that shows the state has its icon already.
void showState(QTreeWidgetItem* row, const QString& state, const QIcon& icon) {
    // A refresh of a row that already shows this state with an icon changes nothing in the row.
    if (row->text(0) == state && !row->icon(0).isNull())
        return;
    row->setText(0, state);
    row->setIcon(0, icon);
}

} // namespace

// The path of a value is the current key's path, a NUL, then the value's name from column 1;
// callers check for a current key first, since with none itemPath gives an empty prefix.
QString icredit::valuePath(QTreeWidgetItem* row) const {
    return itemPath(ui.treeWidget->currentItem()) + QChar(0) + row->text(1);
}

// The icon goes by the text's prefix, so "controlled" and "controlled*" both get the accept icon
// and both uncontrolled texts get the cancel icon.
void icredit::setStateText(QTreeWidgetItem* row, const QString& state) {
    showState(row, state, stateIcon(state.startsWith(tr("controlled"))));
}

// A star marks a pending change, and undoing a change takes the path off its pending list instead
// of adding it to the other one. Example: "uncontrolled" with Control adds the path to mAddedPaths
// and gives "controlled*"; a Toggle then finds no "controlled" prefix missing, so it uncontrols,
// removes the path from mAddedPaths and gives "uncontrolled" again. A state that already matches
// the mark, or any other text, comes back unchanged with no list touched.
QString icredit::markedState(const QString& state, const QString& path, Mark mark) {
    const bool control =
        mark == Mark::Control || (mark == Mark::Toggle && !state.startsWith(tr("controlled")));
    if (control && state == tr("uncontrolled")) {
        mAddedPaths << path;
        return tr("controlled*");
    }
    if (control && state == tr("uncontrolled*")) {
        mRemovedPaths.removeAll(path);
        return tr("controlled");
    }
    if (!control && state == tr("controlled")) {
        mRemovedPaths << path;
        return tr("uncontrolled*");
    }
    if (!control && state == tr("controlled*")) {
        mAddedPaths.removeAll(path);
        return tr("uncontrolled");
    }
    return state;
}

// Rows with an empty state column are skipped. Sorting is turned off so the rows keep their
// indices while their texts change, and it stays off: every caller turns it back on.
void icredit::markSelection(Mark mark) {
    ui.treeWidget_2->setSortingEnabled(false);
    for (int i = 0; i < ui.treeWidget_2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui.treeWidget_2->topLevelItem(i);
        if (!row->isSelected() || row->text(0).isEmpty())
            continue;
        setStateText(row, markedState(row->text(0), valuePath(row), mark));
    }
    settleTitle();
}

// In the key tree, checking the current key's box reaches on_treeWidget_itemChanged as the
// administrator's change, because mSettingBox is false there, so the pending path is recorded
// there. Sorting is turned back on here because markSelection leaves it off.
void icredit::actionWatch() {
    if (ui.treeWidget_2->hasFocus()) {
        if (ui.treeWidget->currentItem())
            markSelection(Mark::Control);
    } else if (ui.treeWidget->hasFocus() && ui.treeWidget->currentItem()) {
        ui.treeWidget->currentItem()->setCheckState(0, Qt::Checked);
    }
    focusChanged();
    updateStatusBar();
    ui.treeWidget_2->setSortingEnabled(true);
}

// Mirrors actionWatch, with Uncontrol and an unchecked box.
void icredit::actionUnwatch() {
    if (ui.treeWidget_2->hasFocus()) {
        if (ui.treeWidget->currentItem())
            markSelection(Mark::Uncontrol);
    } else if (ui.treeWidget->hasFocus() && ui.treeWidget->currentItem()) {
        ui.treeWidget->currentItem()->setCheckState(0, Qt::Unchecked);
    }
    focusChanged();
    updateStatusBar();
    ui.treeWidget_2->setSortingEnabled(true);
}

// The early return turns sorting back on too, because sorting was turned off just before it.
void icredit::on_treeWidget_2_itemDoubleClicked(QTreeWidgetItem* item, int) {
    ui.treeWidget_2->setSortingEnabled(false);
    if (!item || !ui.treeWidget->currentItem() || item->text(0).isEmpty()) {
        ui.treeWidget_2->setSortingEnabled(true);
        return;
    }
    setStateText(item, markedState(item->text(0), valuePath(item), Mark::Toggle));
    settleTitle();
    ui.treeWidget_2->setSortingEnabled(true);
    focusChanged();
    updateStatusBar();
}

// While the box is set, on_treeWidget_itemChanged sees mSettingBox as true and records nothing;
// the rollback restores the earlier value, even when calls nest.
void icredit::setBox(QTreeWidgetItem* item, Qt::CheckState state) {
    const QScopedValueRollback<bool> program(mSettingBox, true);
    item->setCheckState(0, state);
}

// Every change of a key's box that the window does not make itself is the administrator's, by
// mouse, key, Control or Uncontrol, on a selected key or not. Top-level items have no box.
void icredit::on_treeWidget_itemChanged(QTreeWidgetItem* item, int) {
    const Qt::CheckState state = item->checkState(0);
    // Checking takes the path off the removals; for an unlisted key it becomes a pending addition,
    // while for a listed key it only undoes a removal, and the title loses its mark once both
    // lists are empty. Example: unchecking a listed key adds it to mRemovedPaths; checking it
    // again removes it, and with no other pending paths unmarkTitle runs.
    if (!mSettingBox && item->treeWidget() && item->parent()) {
        const QString path = itemPath(item);
        const bool listed = isListed(path);
        if (state == Qt::Checked) {
            mRemovedPaths.removeAll(path);
            if (!listed) {
                mAddedPaths << path;
                markTitle();
            } else if (mAddedPaths.isEmpty() && mRemovedPaths.isEmpty()) {
                unmarkTitle();
            }
        } else {
            mAddedPaths.removeAll(path);
            if (listed) {
                mRemovedPaths << path;
                markTitle();
            } else if (mAddedPaths.isEmpty() && mRemovedPaths.isEmpty()) {
                unmarkTitle();
            }
        }
    }
    updateStatusBar();
    // What the administrator does meanwhile is his, also inside a box that the window sets.
    const QScopedValueRollback<bool> administrator(mSettingBox, false);
    QCoreApplication::processEvents();
}

// With Space on the values pane and a current key, the selection is uncontrolled only if every
// selected row starts with "controlled"; one "controlled" row and one "uncontrolled" row give
// Control, and the first row stays as it is. The event is not consumed here: the result is the
// base class's.
bool icredit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && ui.treeWidget_2->hasFocus() &&
        ui.treeWidget->currentItem()) {
        const QList<QTreeWidgetItem*> rows = ui.treeWidget_2->selectedItems();
        if (!rows.isEmpty()) {
            const QString controlled = tr("controlled");
            const bool allControlled =
                std::all_of(rows.begin(), rows.end(), [&controlled](QTreeWidgetItem* row) {
                    return row->text(0).startsWith(controlled);
                });
            markSelection(allControlled ? Mark::Uncontrol : Mark::Control);
            updateStatusBar();
            ui.treeWidget_2->setSortingEnabled(true);
            focusChanged();
        }
    } else if (event->type() == QEvent::ContextMenu) {
        QMenu menu(this);
        menu.addAction(ui.actionSet_watch);
        menu.addAction(ui.actionUnset_watch);
        focusChanged();
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
    }
    return QMainWindow::eventFilter(watched, event);
}

// The four states that value rows can show; the starred texts are the plain ones with "*"
// appended.
icredit::ValueStates::ValueStates() {
    controlled = {tr("controlled"), stateIcon(true)};
    uncontrolled = {tr("uncontrolled"), stateIcon(false)};
    added = {controlled.text + '*', stateIcon(true)};
    removed = {uncontrolled.text + '*', stateIcon(false)};
}

// Removal is checked before addition and before the list, so a listed path that is pending removal
// shows the removed state.
const RegistryRecordItem::State& icredit::ValueStates::of(const PathLookup::Key& valuesPath,
                                                          const QString& name,
                                                          const Marks& marked) const {
    // No list and nothing pending: no path to form.
    if (marked.isEmpty())
        return uncontrolled;
    const PathLookup::Key path(valuesPath, name);
    if (marked.removed.contains(path))
        return removed;
    if (marked.added.contains(path))
        return added;
    if (marked.listed.contains(path))
        return controlled;
    return uncontrolled;
}

// Rows without a state text are left alone, as markSelection leaves them.
void icredit::markRow(QTreeWidgetItem* row, const PathLookup::Key& valuesPath, const Marks& marked,
                      const ValueStates& states) {
    if (row->text(0).isEmpty())
        return;
    const RegistryRecordItem::State& state = states.of(valuesPath, row->text(1), marked);
    showState(row, state.text, state.icon);
}

// The marks, the states and the hashed key path with its NUL are formed once for all rows. With no
// current key the pane is emptied.
void icredit::updateMarks() {
    QTreeWidget* pane = ui.treeWidget_2;
    if (!ui.treeWidget->currentItem()) {
        pane->clear();
        return;
    }
    pane->setSortingEnabled(false);
    const Marks marked = marks();
    const PathLookup::Key valuesPath(itemPath(ui.treeWidget->currentItem()) + QChar(0));
    const ValueStates states;
    for (int i = 0; i < pane->topLevelItemCount(); ++i)
        markRow(pane->topLevelItem(i), valuesPath, marked, states);
    updateStatusBar();
    focusChanged();
    pane->setSortingEnabled(true);
}

// The boxes show the list with the pending changes; setting them changes no pending list, so
// that a selected key marked for addition or removal keeps its mark.
void icredit::applyList() {
    {
        // With the tree's signals blocked, these boxes never reach on_treeWidget_itemChanged. A
        // top-level item is only ever checked, never unchecked, so a root without a mark gets no
        // box.
        const QSignalBlocker blocker(ui.treeWidget);
        const Marks marked = marks();
        for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
            if (marked.controlled(itemPath(*it)))
                (*it)->setCheckState(0, Qt::Checked);
            else if ((*it)->parent())
                (*it)->setCheckState(0, Qt::Unchecked);
        }
    }
    ui.treeWidget->viewport()->update();
    focusChanged();
    updateMarks();
    updateStatusBar();
}

// Only boxes are unchecked here, never checked: this happens to each checked key that is neither
// listed nor pending addition, or that is pending removal. It goes through setBox, so no pending
// change is recorded.
void icredit::updateCheckStates() {
    const Marks marked = marks();
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
        if ((*it)->checkState(0) != Qt::Checked)
            continue;
        const QString path = itemPath(*it);
        if ((!marked.listed.contains(path) && !marked.added.contains(path)) ||
            marked.removed.contains(path))
            setBox(*it, Qt::Unchecked);
    }
    markTitle();
    focusChanged();
    updateStatusBar();
}
