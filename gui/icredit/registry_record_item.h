// An item of the key tree: one key (or a root), the values read for it and how far it was read.
#ifndef ICREDIT_REGISTRY_RECORD_ITEM_H
#define ICREDIT_REGISTRY_RECORD_ITEM_H

#include "registry_value.h"

#include <QIcon>
#include <QTreeWidgetItem>

#include <functional>
#include <vector>

class QTreeWidget;

class RegistryRecordItem : public QTreeWidgetItem {
public:
    RegistryRecordItem(QTreeWidgetItem* parent, const QString& name);
    RegistryRecordItem(QTreeWidget* tree, const QString& name);

    // What a named value's row shows in its state column.
    struct State {
        QString text;
        QIcon icon;
    };
    // Fills the values pane with one row per value; a named value's row shows the state that
    // stateOf gives for its name. The pane takes all rows at once, finished: in its order when
    // it is sorted by name ascending, else in the order of mValues.
    void showValues(QTreeWidget* pane,
                    const std::function<const State&(const QString& name)>& stateOf) const;

    // The key's values in the registry's order.
    std::vector<RegistryValue> mValues;
    // The subkeys of this item's children have been read (by expansion or double-click).
    bool mExpanded = false;
    // The key's own values have been read.
    bool mValuesRead = false;
};

#endif
