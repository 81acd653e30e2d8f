// An item of the key tree: one key (or a root), the values read for it and how far it was read.
#ifndef ICREDIT_REGISTRY_RECORD_ITEM_H
#define ICREDIT_REGISTRY_RECORD_ITEM_H

#include "registry_value.h"

#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;

class RegistryRecordItem : public QTreeWidgetItem {
public:
    RegistryRecordItem(QTreeWidgetItem* parent, const QString& name);
    RegistryRecordItem(QTreeWidget* tree, const QString& name);

    // Fills the values pane with one row per value, in the order of mValues. Each row is
    // given to mark before it enters the pane: the pane takes all rows at once, finished.
    void showValues(QTreeWidget* pane, const std::function<void(QTreeWidgetItem*)>& mark) const;

    // The key's values in the registry's order.
    std::vector<std::unique_ptr<RegistryValue>> mValues;
    // The subkeys of this item's children have been read (by expansion or double-click).
    bool mExpanded = false;
    // The key's own values have been read.
    bool mValuesRead = false;
};

#endif
