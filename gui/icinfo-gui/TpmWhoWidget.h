// The user the card has authenticated: a table and the four flags as boxes that cannot be changed.
#ifndef ICINFO_GUI_TPM_WHO_WIDGET_H
#define ICINFO_GUI_TPM_WHO_WIDGET_H

#include "PropertyPageHtml.h"
#include "TpmWidget.h"
#include "device_records.h"

class QCheckBox;
class QGroupBox;
class QTreeWidget;

class TpmWhoWidget : public TpmWidget {
    Q_OBJECT
public:
    // Shows the current user read for it (its error in a box, and then nothing).
    explicit TpmWhoWidget(const WhoInfo& record);
    ~TpmWhoWidget() override;

    QWidget* pageWidget() override { return this; }
    void refresh() override {}
    void print(QPrinter* printer) override;
    // The print document of the record the page holds.
    QString document() const;

    QTreeWidget* table() const { return table_; }
    // Blocked flag, Administrator, Change password permission, Autologon enabled.
    QList<QCheckBox*> flagBoxes() const;

private slots:
    void blockStateChanged(int state);
    void adminStateChanged(int state);
    void passStateChanged(int state);
    void logonStateChanged(int state);

private:
    QList<PropertyRow> rows() const;
    // Whether a flag field holds the word for yes, in any letter case.
    bool isYes(const QString& flag) const;
    QStringList flagFields() const;
    void fillData();
    static void keepState(QCheckBox* box, int state);

    WhoInfo record_;
    QTreeWidget* table_;
    QCheckBox* blocked_;
    QCheckBox* administrator_;
    QCheckBox* changePassword_;
    QCheckBox* autologon_;
    QGroupBox* flags_;
};

#endif
