/*
 * Shows one device record as parameter and value rows, and prints the same rows. rows() is the one
 * list that both fillData and document read, so the screen and the print hold the same fields.
 * Column widths are restored after filling, and they are saved on destruction only for a record
 * without an error.
 */
#include "TpmDeviceWidget.h"

#include "LogTableHtml.h"
#include "property_table.h"
#include "view_settings.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString columnsPrefix = QStringLiteral("_treeDataDevice");

} // namespace

TpmDeviceWidget::TpmDeviceWidget(const DeviceInfo& record)
    : record_(record), table_(newPropertyTable(this, tr("Parameter"), tr("Value"))) {
    fillData();
    restoreColumnWidths(table_, columnsPrefix);
}

TpmDeviceWidget::~TpmDeviceWidget() {
    // The widths of a page that could not read its data are not worth keeping.
    if (record_.error.isEmpty())
        saveColumnWidths(table_, columnsPrefix);
}

QList<PropertyRow> TpmDeviceWidget::rows() const {
    // Serial number, status and ID wrap when printed; the times and dates stay on one line.
    return {{tr("Device serial number"), record_.serialNumber, true},
            {tr("Device production time"), record_.productionTime, false},
            {tr("Device production date"), record_.productionDate, false},
            {tr("Device installation time"), record_.installationTime, false},
            {tr("Device installation date"), record_.installationDate, false},
            {tr("Device status"), record_.statusText, true},
            {tr("Device ID"), record_.deviceId, true}};
}

void TpmDeviceWidget::fillData() {
    // Any layout the widget already has is removed first, since a widget takes a new layout only
    // when it has none.
    delete layout();
    if (!record_.error.isEmpty())
        showLoadError(this, record_.error);
    auto* box = new QVBoxLayout(this);
    box->addWidget(table_);
    box->addStretch();
    showPropertyRows(table_, rows());
}

QString TpmDeviceWidget::document() const {
    return PropertyPageHtml::document(tr("Device information"), rows());
}

void TpmDeviceWidget::print(QPrinter* printer) {
    printDocument(document(), printer);
}
