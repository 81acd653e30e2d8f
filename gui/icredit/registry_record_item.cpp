#include "registry_record_item.h"

#include <QObject>
#include <QTreeWidget>

RegistryRecordItem::RegistryRecordItem(QTreeWidgetItem* parent, const QString& name)
    : QTreeWidgetItem(parent, QStringList(name)) {}

RegistryRecordItem::RegistryRecordItem(QTreeWidget* tree, const QString& name)
    : QTreeWidgetItem(tree, QStringList(name)) {}

void RegistryRecordItem::showValues(QTreeWidget* pane) const {
    pane->clear();
    for (const auto& value : mValues) {
        const QString name = value->name.isEmpty() ? QObject::tr("Default") : value->name;
        auto* row = new QTreeWidgetItem(
            pane, QStringList{QObject::tr("no"), name, value->typeName(), value->toString()});
        if (value->name.isEmpty())
            row->setText(0, QString());
    }
}
