// The page of the user database: no content of its own; it reports the database's load error
// and prints every user read.
#ifndef ICINFO_GUI_TPM_USERS_WIDGET_H
#define ICINFO_GUI_TPM_USERS_WIDGET_H

#include "TpmWidget.h"
#include "device_records.h"

class TpmUsersWidget : public TpmWidget {
    Q_OBJECT
public:
    // The users the navigation node keeps.
    explicit TpmUsersWidget(const UsersInfo* users);

    QWidget* pageWidget() override { return this; }
    void refresh() override {}
    void print(QPrinter* printer) override;

    void showLoadError();
    // The users document, never with a password.
    QString document() const;

private:
    const UsersInfo* users_;
};

#endif
