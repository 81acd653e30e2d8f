// The key tree: its roots, paths and locations, reading one level ahead of what is visible,
// double-click and the rebuild that keeps the expanded and the current keys.
#include "icredit.h"

#include "hive_mount.h"
#include "registry_reading.h"
#include "registry_record_item.h"

#include "ansi_text.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

namespace {

// Climbs to the top-level item; item must not be null.
QTreeWidgetItem* topLevelOf(QTreeWidgetItem* item) {
    while (item->parent())
        item = item->parent();
    return item;
}

} // namespace

// Only items under a root of kind 1 get a mount, named by the root's text; the hive stays mounted
// for as long as the returned pointer lives.
std::unique_ptr<HiveMount> icredit::mountFor(QTreeWidgetItem* item) {
    if (rootKind(item) != 1)
        return nullptr;
    return std::make_unique<HiveMount>(topLevelOf(item)->text(0));
}

// Example: root "HKEY_LOCAL_MACHINE", child "Software", grandchild "X" give "HKEY_LOCAL_MACHINE",
// NUL, "Software\X". A top-level item gives its text followed by a NUL; null gives an empty
// string.
QString icredit::itemPath(QTreeWidgetItem* item) {
    if (!item)
        return QString();
    QStringList keys;
    for (; item->parent(); item = item->parent())
        keys.prepend(item->text(0));
    return item->text(0) + QChar(0) + keys.join('\\');
}

// Null gives 2; otherwise the top-level item's user data: 0 for root keys, 1 for hive roots, and 0
// also where no data was set.
int icredit::rootKind(QTreeWidgetItem* item) {
    if (!item)
        return 2;
    return topLevelOf(item)->data(0, Qt::UserRole).toInt();
}

// For a hive root, the root's name is replaced by the mount location, e.g. a path "h", NUL, "A\B"
// gives the mount location followed by "\A\B"; the remaining NUL becomes a backslash.
QString icredit::registryLocation(QTreeWidgetItem* item) {
    QString path = itemPath(item);
    if (rootKind(item) == 1)
        path = hiveMountLocation() + '\\' + path.mid(path.indexOf(QChar(0)) + 1);
    return path.replace(QChar(0), '\\');
}

void icredit::readKeys(QTreeWidgetItem* treeItem, const QString& location) {
    readKeys(treeItem, location, marks());
}

// The old children are deleted before the subkeys are read again, so repeated reads add no
// duplicates. A key that cannot be opened counts as read and keeps no children. Boxes are set
// through setBox, so no pending change is recorded. Values already read are kept.
void icredit::readKeys(QTreeWidgetItem* treeItem, const QString& location, const Marks& marked) {
    auto* item = dynamic_cast<RegistryRecordItem*>(treeItem);
    if (!item || item->mExpanded)
        return;
    const RegistryLocation where = splitLocation(location);
    if (!where.root)
        return;
    qDeleteAll(item->takeChildren());
    OpenRegistryKey key(where, registryAccess(windowsVersion()));
    if (!key.isOpen()) {
        item->mValuesRead = true;
        return;
    }
    for (const QByteArray& name : key.subkeyNames()) {
        if (isCurrentControlSet(name))
            continue;
        auto* child = new RegistryRecordItem(item, fromAnsi(name));
        setBox(child, marked.controlled(itemPath(child)) ? Qt::Checked : Qt::Unchecked);
    }
    if (!item->mValuesRead)
        item->mValues = key.values();
    item->mValuesRead = true;
}

void icredit::createRootItems() {
    for (const QString& rootKey : mRootKeys) {
        auto* root = new RegistryRecordItem(ui.treeWidget, rootKey);
        root->setData(0, Qt::UserRole, 0);
        readKeys(root, rootKey);
    }
}

// Each child is read one level ahead of what is visible, with the marks formed once for all of
// them. The mount is held until the return, covering every read.
void icredit::readChildren(QTreeWidgetItem* item) {
    // A failed mount leaves the children without subkeys; the key can be expanded again.
    const std::unique_ptr<HiveMount> mount = mountFor(item);
    if (mount && !mount->isMounted()) {
        errors() << mount->message();
        static_cast<RegistryRecordItem*>(item)->mExpanded = false;
        return;
    }
    const QString location = registryLocation(item);
    const Marks marked = marks();
    for (int i = 0; i < item->childCount(); ++i)
        readKeys(item->child(i), location + '\\' + item->child(i)->text(0), marked);
}

// Events are processed before reading so the status bar can show the change. mExpanded is set
// before reading, so a second expansion reads nothing.
void icredit::on_treeWidget_itemExpanded(QTreeWidgetItem* treeItem) {
    updateStatusBar();
    QCoreApplication::processEvents();
    auto* item = dynamic_cast<RegistryRecordItem*>(treeItem);
    if (!item || item->mExpanded)
        return;
    item->mExpanded = true;
    const QSignalBlocker blocker(ui.treeWidget);
    readChildren(item);
    updateStatusBar();
}

// Does what expanding does and also reads the values, under a wait cursor that is restored once
// the signal blocker has ended.
void icredit::on_treeWidget_itemDoubleClicked(QTreeWidgetItem* treeItem, int) {
    auto* item = dynamic_cast<RegistryRecordItem*>(treeItem);
    if (!item || item->mExpanded)
        return;
    item->mExpanded = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        const QSignalBlocker blocker(ui.treeWidget);
        readChildren(item);
        readValues(item);
        updateStatusBar();
    }
    QApplication::restoreOverrideCursor();
}

// The expanded and current keys are saved as backslash paths before the tree is cleared, and found
// again by an exact text match after the rebuild; the action stays disabled until the end.
void icredit::actionReloadKeys() {
    ui.actionReload_keys->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTreeWidgetItem* current = ui.treeWidget->currentItem();
    const QString currentLocation = current ? itemPath(current).replace(QChar(0), '\\') : QString();
    QStringList expanded;
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it)
        if ((*it)->isExpanded())
            expanded << itemPath(*it).replace(QChar(0), '\\');

    ui.treeWidget->clear();
    ui.treeWidget_2->clear();
    createRootItems();
    // Errors are cleared before each hive is loaded, and the root's kind is set after loadHive has
    // run.
    for (const QString& hive : mHiveRoots) {
        auto* root = new RegistryRecordItem(ui.treeWidget, hive);
        errors().clear();
        loadHive(root, hive);
        root->setData(0, Qt::UserRole, 1);
    }
    errors().clear();
    // The iterator visits the children that expanding an item creates.
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
        const QString location = itemPath(*it).replace(QChar(0), '\\');
        if (expanded.contains(location))
            (*it)->setExpanded(true);
        if (!currentLocation.isEmpty() && location == currentLocation) {
            (*it)->setSelected(true);
            ui.treeWidget->setCurrentItem(*it);
            focusChanged();
        }
    }
    QApplication::restoreOverrideCursor();
    updateStatusBar();
    updateMarks();
    ui.actionReload_keys->setEnabled(true);
}
