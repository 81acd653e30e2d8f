/*
 * Shows one user-database record as a two-column property table and builds its print document from
 * the same rows. The record is held by pointer and read again each time rows() runs, so the table
 * and the printout list the same ten fields in the same order. Column widths are restored once the
 * rows are in and saved when the page is destroyed, under a key prefix shared by every user page.
 */
#include "TpmUserWidget.h"

#include "LogTableHtml.h"
#include "property_table.h"
#include "view_settings.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString columnsPrefix = QStringLiteral("_treeDataUser");

} // namespace

TpmUserWidget::TpmUserWidget(const UserInfo* user)
    : user_(user), table_(newPropertyTable(this, tr("Parameter"), tr("Value"))) {
    auto* box = new QVBoxLayout(this);
    box->addWidget(table_);
    showPropertyRows(table_, rows());
    box->addStretch();
    restoreColumnWidths(table_, columnsPrefix);
}

TpmUserWidget::~TpmUserWidget() {
    saveColumnWidths(table_, columnsPrefix);
}

QList<PropertyRow> TpmUserWidget::rows() const {
    return {{tr("AUM ID"), user_->aumId, false},
            {tr("Initialization Date"), user_->initializationDate, false},
            {tr("Last name"), user_->lastName, false},
            {tr("First name"), user_->firstName, false},
            {tr("Fathers name"), user_->fathersName, false},
            {tr("Login"), user_->login, false},
            {tr("User role"), user_->userRole, false},
            {tr("Password expiry (days)"), user_->passwordExpiryDays, false},
            {tr("Password expiry (count)"), user_->passwordExpiryCount, false},
            {tr("IK expiry (days)"), user_->ikExpiryDays, false}};
}

QString TpmUserWidget::document() const {
    return PropertyPageHtml::userDocument(tr("User"), user_->login, rows());
}

void TpmUserWidget::print(QPrinter* printer) {
    printDocument(document(), printer);
}
