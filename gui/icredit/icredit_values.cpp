// The values pane: the values of the key that is current in the key tree.
#include "icredit.h"

#include "hive_mount.h"
#include "registry_reading.h"
#include "registry_record_item.h"

#include <QStyle>

#include <algorithm>

void icredit::readValues(QTreeWidgetItem* treeItem) {
    auto* item = dynamic_cast<RegistryRecordItem*>(treeItem);
    if (!item)
        return;
    std::unique_ptr<HiveMount> mount = mountFor(item);
    if (mount && !mount->isMounted()) {
        errors() << mount->message();
        return;
    }
    const RegistryLocation where = splitLocation(registryLocation(item));
    if (!where.root)
        return;
    ui.treeWidget_2->clear();
    item->mValues.clear();
    {
        OpenRegistryKey key(where, registryAccess(windowsVersion()));
        if (key.isOpen() && key.counts().values > 0)
            item->mValues = key.values();
    }
    mount.reset();
    item->mValuesRead = true;
    ui.treeWidget_2->setSortingEnabled(false);
    item->showValues(ui.treeWidget_2);
    ui.treeWidget_2->setSortingEnabled(true);
    updateMarks();
    if (mFitValueColumns && ui.treeWidget_2->topLevelItemCount() > 0)
        fitValueColumns();
}

void icredit::actionReload() {
    auto* item = dynamic_cast<RegistryRecordItem*>(ui.treeWidget->currentItem());
    if (!item)
        return;
    item->mValuesRead = false;
    readValues(item);
    updateStatusBar();
    updateMarks();
}

void icredit::on_treeWidget_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (!current)
        return;
    readValues(current);
    if (current->childCount() == 0)
        readKeys(current, registryLocation(current));
    updateStatusBar();
    updateMarks();
}

// The state column takes the widest state with its icon, whatever the first values were.
void icredit::fitValueColumns() {
    QTreeWidget* pane = ui.treeWidget_2;
    for (int i = 0; i < pane->columnCount(); ++i)
        pane->resizeColumnToContents(i);
    const int widestState = pane->fontMetrics().horizontalAdvance(tr("uncontrolled") + '*') +
                            pane->iconSize().width() +
                            2 * pane->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    pane->setColumnWidth(0, std::max(pane->columnWidth(0), widestState));
    mFitValueColumns = false;
}
