// One user of the card's user database as a table; never the user's password.
#ifndef ICINFO_GUI_TPM_USER_WIDGET_H
#define ICINFO_GUI_TPM_USER_WIDGET_H

#include "PropertyPageHtml.h"
#include "TpmWidget.h"
#include "device_records.h"

class QTreeWidget;

class TpmUserWidget : public TpmWidget {
    Q_OBJECT
public:
    // Shows the user's record, which its navigation node keeps.
    explicit TpmUserWidget(const UserInfo* user);
    ~TpmUserWidget() override;

    QWidget* pageWidget() override { return this; }
    void refresh() override {}
    void print(QPrinter* printer) override;
    // The print document of the record the page holds.
    QString document() const;

    QTreeWidget* table() const { return table_; }

private:
    QList<PropertyRow> rows() const;

    const UserInfo* user_;
    QTreeWidget* table_;
};

#endif
