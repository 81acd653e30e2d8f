// The volume and directory tree: volume rows from the mounted volumes, directory rows read from
// the disk when a row is expanded or listed.
#include "FMain.h"

#include "ansi_text.h"
#include "host_file.h"
#include "wow64_guard.h"

#include <QApplication>
#include <QDir>
#include <QSet>

#include <windows.h>

namespace {

// Dummy child of a row whose directory has subdirectories, so the row shows an expand arrow before
// they are read. fillChildren deletes it when it fills the row.
const char placeholder[] = "??subdir??";

// Only NTFS and FAT volumes get tree rows; the name is compared in lower case.
bool isListedFileSystem(const QString& fsName) {
    const QString name = fsName.toLower();
    return name == "ntfs" || name == "fat" || name == "fat16" || name == "fat32";
}

// Also true when item is the ancestor itself; a null item gives false.
bool isWithin(QTreeWidgetItem* item, QTreeWidgetItem* ancestor) {
    for (; item; item = item->parent()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// Collects the device paths of every expanded row from row downwards, so they can be expanded
// again after the tree is rebuilt.
void collectExpanded(QTreeWidgetItem* row, QSet<QString>* paths) {
    if (row->isExpanded())
        paths->insert(FMain::itemDevicePath(row));
    for (int i = 0; i < row->childCount(); ++i)
        collectExpanded(row->child(i), paths);
}

} // namespace

// Returns names only, sorted, with hidden ones included and without . and .. or symbolic links.
QStringList FMain::subdirectories(const QString& directory) {
    return PcFile<QDir>(directory).entryList(
        QStringList("*"), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
        QDir::Name);
}

// A row with two or more children counts as filled; it is left alone and false is returned. A
// single child is taken as the placeholder and deleted, and the return tells whether the current
// row was that child or below it. Names whose attributes cannot be read, or that are reparse
// points, get no row.
bool FMain::fillChildren(QTreeWidgetItem* row, const QStringList& names) {
    if (row->childCount() >= 2)
        return false;
    bool removedCurrent = false;
    if (row->childCount() == 1) {
        removedCurrent = isWithin(ui.twTree->currentItem(), row->child(0));
        delete row->takeChild(0);
    }
    const QString directory = itemPath(row);
    for (const QString& name : names) {
        const DWORD attributes = GetFileAttributesA(toAnsi(directory + "/" + name).constData());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        auto* child = new QTreeWidgetItem(row, QStringList(name));
        if (hasSubdirectories(directory + name))
            new QTreeWidgetItem(child, QStringList(placeholder));
    }
    return removedCurrent;
}

void FMain::on_twTree_itemExpanded(QTreeWidgetItem* item) {
    if (item)
        currentItemChanged1(item, nullptr);
}

// Tree signals are blocked while children are deleted and added, so these changes fire no
// current-item handlers. The earlier blocked state is restored afterwards.
void FMain::currentItemChanged1(QTreeWidgetItem* item, QTreeWidgetItem*) {
    updateStatusBar();
    if (!item)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool removedCurrent = false;
    {
        Wow64FsRedirectionGuard guard;
        const bool blocked = ui.twTree->blockSignals(true);
        removedCurrent = fillChildren(item, subdirectories(itemPath(item)));
        updateStatusBar();
        ui.twTree->blockSignals(blocked);
    }
    QApplication::restoreOverrideCursor();
    // The folder the pane showed is gone from the tree: the pane follows the new current row, so
    // that marks are never applied to another folder's files.
    if (removedCurrent)
        currentItemChanged(ui.twTree->currentItem(), nullptr);
}

// Rebuilds the tree from the mounted volumes. It keeps, by device path, which rows were expanded
// and which row was current and selected.
void FMain::reloadMTab() {
    QTreeWidgetItem* current = ui.twTree->currentItem();
    const QString currentPath =
        current && current->isSelected() ? itemDevicePath(current) : QString();
    QSet<QString> expanded;
    for (int i = 0; i < ui.twTree->topLevelItemCount(); ++i)
        collectExpanded(ui.twTree->topLevelItem(i), &expanded);
    ui.twTree->clear();
    for (const VolumeInfo& volume : FileList::volumes()) {
        if (isListedFileSystem(volume.fsName)) {
            new QTreeWidgetItem(ui.twTree,
                                QStringList{volume.device, volume.mountPoint, volume.fsName,
                                            volume.charset, volume.serial});
        }
    }
    // Fills the first level below each volume before the expanded rows are restored.
    for (int i = 0; i < ui.twTree->topLevelItemCount(); ++i)
        currentItemChanged(ui.twTree->topLevelItem(i), nullptr);
    refreshCharsetColumn();
    // The file pane is emptied here; restoreRows may then set a current row again.
    ui.twList->clear();
    for (int i = 0; i < ui.twTree->topLevelItemCount(); ++i)
        restoreRows(ui.twTree->topLevelItem(i), expanded, currentPath);
    updateStatusBar();
}

// Depth first, by index: expanding a row refills only its own children, before they are visited.
void FMain::restoreRows(QTreeWidgetItem* row, const QSet<QString>& expanded,
                        const QString& currentPath) {
    const QString path = itemDevicePath(row);
    if (expanded.contains(path))
        row->setExpanded(true);
    if (!currentPath.isEmpty() && path == currentPath) {
        ui.twTree->setCurrentItem(row);
        row->setSelected(true);
    }
    for (int i = 0; i < row->childCount(); ++i)
        restoreRows(row->child(i), expanded, currentPath);
}
