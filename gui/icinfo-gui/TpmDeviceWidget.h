// The card's identification as a table.
#ifndef ICINFO_GUI_TPM_DEVICE_WIDGET_H
#define ICINFO_GUI_TPM_DEVICE_WIDGET_H

#include "PropertyPageHtml.h"
#include "TpmWidget.h"
#include "device_records.h"

class QTreeWidget;

class TpmDeviceWidget : public TpmWidget {
    Q_OBJECT
public:
    // Shows the identification read for it (its error in a box).
    explicit TpmDeviceWidget(const DeviceInfo& record);
    ~TpmDeviceWidget() override;

    QWidget* pageWidget() override { return this; }
    void refresh() override {}
    void print(QPrinter* printer) override;
    // The print document of the record the page holds.
    QString document() const;

    QTreeWidget* table() const { return table_; }

private:
    QList<PropertyRow> rows() const;
    void fillData();

    DeviceInfo record_;
    QTreeWidget* table_;
};

#endif
