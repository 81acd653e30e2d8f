// The file pane: the files (and NTFS streams) of the current tree directory with their control
// marks, and the commands that change the marks.
#include "FMain.h"

#include "host_file.h"
#include "mark_state.h"
#include "wildcard.h"
#include "wow64_guard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>

namespace {

// This background sets NTFS stream rows apart from file rows in all four columns.
const QColor streamBackground("#708090");

// Icons come in 16 and 48 pixel sizes to match the list and icon views that toggleView sets up.
QIcon markIcon(const QString& name) {
    QIcon icon;
    icon.addFile(":/images/" + name + "16.png", QSize(16, 16));
    icon.addFile(":/images/" + name + "48.png", QSize(48, 48));
    return icon;
}

// Stream rows have an empty mark column, which reloadState fills, and no modification time.
QTreeWidgetItem* addStreamRow(QTreeWidget* pane, const QString& name, const QString& size) {
    auto* row = new QTreeWidgetItem(pane, QStringList{QString(), name, size, QString()});
    for (int column = 0; column < 4; ++column)
        row->setBackground(column, streamBackground);
    return row;
}

} // namespace

// Stream names start with ':' and must follow the file or directory without a separator. For
// example, "C:\dir\" and ":s" give "C:\dir:s". A file's stream row is named "a.txt:s" and keeps
// the backslash: "C:\dir\a.txt:s".
QString FMain::rowLocalPath(QTreeWidgetItem* row) const {
    const QString name = row->text(1);
    QString directory = itemPath(ui.twTree->currentItem());
    if (name.startsWith(':') && directory.endsWith('\\'))
        directory.chop(1);
    return directory + name;
}

// The key's first part is the text of the top-level tree item above the current one. The second
// part is the path inside that file system, with backslashes and no leading backslash. For
// example, an fs path "\dir\" and the name "a.txt" give "dir\a.txt".
RecordKey FMain::rowRecordKey(QTreeWidgetItem* row) const {
    QTreeWidgetItem* current = ui.twTree->currentItem();
    QTreeWidgetItem* volume = current;
    while (volume->parent())
        volume = volume->parent();
    const QString name = row->text(1);
    QString path = itemFsPath(current);
    if (name.startsWith(':')) {
        while (path.endsWith('\\'))
            path.chop(1);
    }
    path = QString(path + name).replace('/', '\\');
    while (path.startsWith('\\'))
        path.remove(0, 1);
    return RecordKey(volume->text(0), path);
}

bool FMain::isListed(const RecordKey& key) const {
    return fileList.records.contains(key);
}

QList<QTreeWidgetItem*> FMain::selectedRows() const {
    return ui.twList->selectedItems();
}

// Both views are emptied first, so a null current item leaves an empty pane. Streams are listed
// only when the volume's third column reads "ntfs" in any case.
void FMain::currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*) {
    ui.twList->clear();
    ui.lwList->clear();
    updateStatusBar();
    if (!current)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString directory = itemPath(current);
    QTreeWidgetItem* volume = current;
    while (volume->parent())
        volume = volume->parent();
    const bool ntfs = volume->text(2).toLower() == "ntfs";
    {
        Wow64FsRedirectionGuard guard;
        // Blocking the tree's signals keeps fillChildren's changes to the tree from re-entering
        // this method. The earlier blocked state is restored afterwards, not simply turned off.
        const bool blocked = ui.twTree->blockSignals(true);
        const QStringList directories = subdirectories(directory);
        // Children are filled only while the item has fewer than two.
        if (current->childCount() < 2)
            fillChildren(current, directories);
        addFileRows(directory, ntfs);
        updateStatusBar();
        ui.twTree->blockSignals(blocked);
    }
    QApplication::restoreOverrideCursor();
}

void FMain::addFileRows(const QString& directory, bool ntfs) {
    const QString mask = ui.eFilter->text();
    const bool withStreams = ntfs && showStreams;
    // Streams of the directory itself come before its files.
    if (withStreams) {
        for (const auto& stream : ntfsStreams(directory)) {
            if (passesFilter(stream.first, mask))
                reloadState(addStreamRow(ui.twList, stream.first, stream.second));
        }
    }
    // Hidden files are listed, symbolic links are not, and files are sorted by name.
    const QFileInfoList files = PcFile<QDir>(directory).entryInfoList(
        QStringList("*"), QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!mask.isEmpty() && !passesFilter(file.fileName(), mask))
            continue;
        auto* row = new QTreeWidgetItem(
            ui.twList, QStringList{QString(), file.fileName(), QString::number(file.size()),
                                   file.lastModified().toString("yyyy.MM.dd hh:mm:ss")});
        reloadState(row);
        if (!withStreams)
            continue;
        // Each file's stream rows follow its own row, named after the file plus the stream, such
        // as "a.txt:s".
        for (const auto& stream : ntfsStreams(directory + '\\' + file.fileName()))
            reloadState(addStreamRow(ui.twList, file.fileName() + stream.first, stream.second));
    }
}

void FMain::filterChanged() {
    currentItemChanged(ui.twTree->currentItem(), nullptr);
}

// Nothing is relisted unless the current tree item is also selected.
void FMain::refreshFiles() {
    QTreeWidgetItem* current = ui.twTree->currentItem();
    if (current && current->isSelected())
        currentItemChanged(current, nullptr);
}

// Sets a row's mark text, icon and stored mark. It also keeps markCounter in step with the '*'
// that flags unsaved marks.
void FMain::reloadState(QTreeWidgetItem* row) {
    if (!ui.twTree->currentItem())
        return;
    const QString path = rowLocalPath(row);
    const RecordKey key = rowRecordKey(row);
    // The counter never goes below zero before a step. Each pending row adds 1 and any other row
    // takes 1. Example: 0 with a pending row gives 1 and adds '*'; a following unmarked row gives
    // 0 and removes it.
    if (markCounter < 0)
        markCounter = 0;
    const MarkState mark = markOf(pendingAdd, pendingRemove, isListed(key), path);
    markCounter += mark == AddPending || mark == RemovePending ? 1 : -1;
    const QString title = windowTitle();
    if (markCounter >= 1 && !title.endsWith('*'))
        setWindowTitle(title + '*');
    else if (markCounter < 1 && title.endsWith('*'))
        setWindowTitle(title.left(title.size() - 1));

    // The static icons are built once, on the first call.
    static const QIcon accept = markIcon("accept");
    static const QIcon cancel = markIcon("cancel");
    const bool controlled = mark == Controlled || mark == AddPending;
    const bool pending = mark == AddPending || mark == RemovePending;
    // AddPending shows "controlled*" and RemovePending shows "uncontrolled*".
    row->setText(0, (controlled ? tr("controlled") : tr("uncontrolled")) + (pending ? "*" : ""));
    // The mark stored here is what the double-click handlers read back to decide between watch and
    // unwatch.
    row->setData(0, Qt::UserRole, static_cast<int>(mark));
    row->setIcon(0, controlled ? accept : cancel);
}

void FMain::reloadState(QListWidgetItem*) {
    // The list view never holds items: the listing fills the detailed view only.
}

void FMain::watch() {
    if (!ui.twTree->currentItem())
        return;
    const QList<QTreeWidgetItem*> rows = selectedRows();
    // Every selected row is marked before any row is redrawn.
    for (QTreeWidgetItem* row : rows)
        markForControl({pendingAdd, pendingRemove, removedRecords}, rowLocalPath(row),
                       isListed(rowRecordKey(row)));
    for (QTreeWidgetItem* row : rows)
        reloadState(row);
    updateStatusBar();
}

void FMain::unwatch() {
    if (!ui.twTree->currentItem())
        return;
    const QList<QTreeWidgetItem*> rows = selectedRows();
    for (QTreeWidgetItem* row : rows) {
        const RecordKey key = rowRecordKey(row);
        markForUncontrol({pendingAdd, pendingRemove, removedRecords}, rowLocalPath(row), key,
                         isListed(key));
    }
    for (QTreeWidgetItem* row : rows)
        reloadState(row);
    updateStatusBar();
}

// The choice comes from the clicked row, but watch and unwatch act on the whole selection.
void FMain::itemDoubleClicked(QTreeWidgetItem* row, int) {
    const int mark = row->data(0, Qt::UserRole).toInt();
    if (mark == Controlled || mark == AddPending)
        unwatch();
    else
        watch();
}

void FMain::itemDoubleClicked(QListWidgetItem* item) {
    const int mark = item->data(Qt::UserRole).toInt();
    if (mark == Controlled || mark == AddPending)
        unwatch();
    else
        watch();
}

// Only one of the three view actions stays checked. The detailed view is page 1 of the stack. The
// icon and list modes share page 0, with 48 and 16 pixel icons and a 128 by 96 or default grid.
void FMain::toggleView() {
    auto* chosen = qobject_cast<QAction*>(sender());
    for (QAction* view : {ui.aAsIcons, ui.aAsList, ui.aAsDetailed}) {
        if (view != chosen)
            view->setChecked(false);
    }
    if (chosen == ui.aAsDetailed) {
        ui.swList->setCurrentIndex(1);
        return;
    }
    ui.swList->setCurrentIndex(0);
    const bool icons = chosen == ui.aAsIcons;
    ui.lwList->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    ui.lwList->setIconSize(icons ? QSize(48, 48) : QSize(16, 16));
    ui.lwList->setGridSize(icons ? QSize(128, 96) : QSize());
}

void FMain::selectAll() {
    ui.lwList->selectAll();
    ui.twList->selectAll();
}

void FMain::deselect() {
    ui.lwList->clearSelection();
    ui.twList->clearSelection();
}

bool FMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        // When the detailed view regains focus, the first selected row becomes current and the
        // selection is kept.
        if (watched == ui.twList && !selectedRows().isEmpty()) {
            const QList<QTreeWidgetItem*> rows = selectedRows();
            ui.twList->setCurrentItem(rows.first());
            for (QTreeWidgetItem* row : rows)
                row->setSelected(true);
            event->accept();
        }
        break;
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Delete:
            unwatch();
            break;
        case Qt::Key_Insert:
            watch();
            break;
        case Qt::Key_Space: {
            const QList<QTreeWidgetItem*> rows = selectedRows();
            if (rows.isEmpty())
                break;
            // The test matches the start of the translated "controlled", which "uncontrolled" does
            // not match in English. A selection that is all controlled is unwatched; any other
            // selection is watched.
            const bool allControlled =
                std::all_of(rows.begin(), rows.end(), [](QTreeWidgetItem* row) {
                    return row->text(0).startsWith(tr("controlled"));
                });
            if (allControlled)
                unwatch();
            else
                watch();
            break;
        }
        default:
            break;
        }
        break;
    case QEvent::ContextMenu: {
        QMenu menu(this);
        menu.addAction(ui.aWatch);
        menu.addAction(ui.aUnwatch);
        // updateMenu runs before the menu opens, so the two actions show the current state.
        updateMenu();
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        break;
    }
    default:
        break;
    }
    // Returning false lets the watched widget handle every event as well.
    return false;
}
