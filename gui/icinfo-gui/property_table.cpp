/*
 * Builds and fills the two-column tables of the property pages and shows their load errors in a
 * critical box. A table is created empty under its page. Each call to showPropertyRows replaces
 * all of its rows, and the rows are flat, without root decoration.
 */
#include "property_table.h"

#include "dialogs.h"

#include <QTreeWidget>

QTreeWidget* newPropertyTable(QWidget* page, const QString& parameter, const QString& value) {
    auto* table = new QTreeWidget(page);
    table->setColumnCount(2);
    table->setHeaderLabels({parameter, value});
    return table;
}

void showPropertyRows(QTreeWidget* table, const QList<PropertyRow>& rows) {
    table->clear();
    table->setRootIsDecorated(false);
    for (const PropertyRow& row : rows)
        table->addTopLevelItem(new QTreeWidgetItem({row.label, row.value}));
}

void showLoadError(QWidget* page, const QString& error) {
    dialogs::critical(page, QObject::tr("ZURUZ service information"), error, QMessageBox::Ok,
                      QMessageBox::NoButton);
}
