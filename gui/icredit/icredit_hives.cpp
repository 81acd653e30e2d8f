// Hive files shown as extra roots of the key tree: loading one and taking it away again.
#include "icredit.h"

#include "dialogs.h"
#include "hive_mount.h"
#include "registry_record_item.h"

// The mount is local, so the hive file stays mounted only while readKeys reads its keys at
// hiveMountLocation(). A failed mount adds its message to errors() and leaves root without
// children, and the caller decides what to do.
void icredit::loadHive(QTreeWidgetItem* root, const QString& file) {
    enableHivePrivileges();
    HiveMount mount(file);
    if (!mount.isMounted()) {
        errors() << mount.message();
        return;
    }
    readKeys(root, hiveMountLocation());
}

void icredit::actionLoad() {
    QString file = dialogs::openFileName(this, tr("Open File"), QString(), tr("*.dat"));
    if (file.isEmpty())
        return;
    for (int i = 0; i < ui.treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = ui.treeWidget->topLevelItem(i);
        // Only hive roots are compared, by sameHiveFile on the root's text, before the name gets
        // backslashes.
        if (rootKind(root) == 1 && sameHiveFile(root->text(0), file)) {
            dialogs::information(this, tr("ZURUZ IC management tool for registry"),
                                 tr("%1 already opened").arg(file));
            return;
        }
    }
    file.replace('/', '\\');
    auto* root = new RegistryRecordItem(ui.treeWidget, file);
    errors().clear();
    loadHive(root, file);
    // The hive mark that rootKind reads is set even when loading failed; such a root stays in the
    // tree but is not added to mHiveRoots.
    root->setData(0, Qt::UserRole, 1);
    if (errors().isEmpty()) {
        mHiveRoots << file;
        return;
    }
    dialogs::warning(
        this, QObject::tr("ZURUZ IC management tool for registry"),
        tr("Some error(s) was occured while loading hive:\n %1").arg(errors().join("\n")));
    errors().clear();
}

void icredit::actionUnload() {
    QTreeWidgetItem* item = ui.treeWidget->currentItem();
    if (!item || item->parent())
        return;
    // Only top-level items are taken away. A system root's text is removed from mHiveRoots, but
    // the item itself is deleted only for a hive root.
    mHiveRoots.removeAll(item->text(0));
    if (rootKind(item) == 1)
        delete item;
}
