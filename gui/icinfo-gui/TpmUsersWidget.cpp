/*
 * Page for the whole user database: it shows only the load error, if there is one, and prints
 * every user read as one row of a single table.
 */
#include "TpmUsersWidget.h"

#include "LogTableHtml.h"
#include "property_table.h"

TpmUsersWidget::TpmUsersWidget(const UsersInfo* users) : users_(users) {
    showLoadError();
}

void TpmUsersWidget::showLoadError() {
    // The global scope operator is needed because inside a member the unqualified name would find
    // this method itself, not the free function.
    if (!users_->error.isEmpty())
        ::showLoadError(this, users_->error);
}

QString TpmUsersWidget::document() const {
    LogTableHtml table(tr("Users"), {tr("AUM ID"), tr("Initialization Date"), tr("Last name"),
                                     tr("First name"), tr("Fathers name"), tr("Login"),
                                     tr("User role"), tr("Password expiry (days)"),
                                     tr("Password expiry (count)"), tr("IK expiry (days)")});
    // Cells follow the header's order; the record number is not printed.
    for (const UserInfo& user : users_->users)
        table.addRow({user.aumId, user.initializationDate, user.lastName, user.firstName,
                      user.fathersName, user.login, user.userRole, user.passwordExpiryDays,
                      user.passwordExpiryCount, user.ikExpiryDays});
    return table.finished();
}

void TpmUsersWidget::print(QPrinter* printer) {
    printDocument(document(), printer);
}
