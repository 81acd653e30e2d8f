// Paths of the rows of the volume tree: a volume row holds its device name in column 0 and its
// mount point in column 1; a directory row holds the directory's name in column 0.
#include "FMain.h"

#include <QTreeWidgetItem>

namespace {

enum class Root { MountPoint, Device, Volume };

QString pathOf(QTreeWidgetItem* item, Root root) {
    QString text;
    for (; item; item = item->parent()) {
        if (item->parent()) {
            text = item->text(0) + "/" + text;
        } else if (root == Root::Volume) {
            text = "/" + text;
        } else {
            const QString start = item->text(root == Root::MountPoint ? 1 : 0);
            text = start + (start.endsWith('/') ? "" : "/") + text;
        }
    }
    return text.replace('/', '\\');
}

} // namespace

QString FMain::itemPath(QTreeWidgetItem* item) {
    return pathOf(item, Root::MountPoint);
}

QString FMain::itemDevicePath(QTreeWidgetItem* item) {
    return pathOf(item, Root::Device);
}

QString FMain::itemFsPath(QTreeWidgetItem* item) {
    return pathOf(item, Root::Volume);
}
