// What the property pages share: their two-column table of labelled values and their error box.
#ifndef ICINFO_GUI_PROPERTY_TABLE_H
#define ICINFO_GUI_PROPERTY_TABLE_H

#include "PropertyPageHtml.h"

#include <QList>
#include <QString>

class QTreeWidget;
class QWidget;

// A table of the page with the two (translated) column titles.
QTreeWidget* newPropertyTable(QWidget* page, const QString& parameter, const QString& value);
// Clears the table and shows one row per labelled value.
void showPropertyRows(QTreeWidget* table, const QList<PropertyRow>& rows);
// The critical box of a page whose query failed.
void showLoadError(QWidget* page, const QString& error);

#endif
