/*
 * Shows the authenticated user's record as a property table plus four checkboxes for its flags,
 * and prints the same data. The record is copied in, so the page does not depend on the loader's
 * object staying alive. fillData lays out the page from that copy; on a load error it shows the
 * error and hides everything instead. keepState undoes clicks on the boxes, so their states come
 * only from the record's yes/no words.
 */
#include "TpmWhoWidget.h"

#include "LogTableHtml.h"
#include "property_table.h"
#include "view_settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString columnsPrefix = QStringLiteral("_treeDataWho");

} // namespace

TpmWhoWidget::TpmWhoWidget(const WhoInfo& record)
    : record_(record), table_(newPropertyTable(this, tr("Parameter"), tr("Value"))),
      blocked_(new QCheckBox(tr("Blocked flag"), this)),
      administrator_(new QCheckBox(tr("Administrator"), this)),
      changePassword_(new QCheckBox(tr("Change password permission"), this)),
      autologon_(new QCheckBox(tr("Autologon enabled"), this)),
      flags_(new QGroupBox(tr("Flags") + QLatin1Char(':'), this)) {
    connect(blocked_, &QCheckBox::stateChanged, this, &TpmWhoWidget::blockStateChanged);
    connect(administrator_, &QCheckBox::stateChanged, this, &TpmWhoWidget::adminStateChanged);
    connect(changePassword_, &QCheckBox::stateChanged, this, &TpmWhoWidget::passStateChanged);
    connect(autologon_, &QCheckBox::stateChanged, this, &TpmWhoWidget::logonStateChanged);
    fillData();
}

TpmWhoWidget::~TpmWhoWidget() {
    // A page that could not read its data never showed its table: the stored widths stay.
    if (record_.error.isEmpty())
        saveColumnWidths(table_, columnsPrefix);
}

// Same order as flagFields and the labels in document(): the three lists are matched by index.
QList<QCheckBox*> TpmWhoWidget::flagBoxes() const {
    return {blocked_, administrator_, changePassword_, autologon_};
}

QStringList TpmWhoWidget::flagFields() const {
    return {record_.blockedFlag, record_.administrator, record_.changePasswordPermission,
            record_.autologonEnabled};
}

bool TpmWhoWidget::isYes(const QString& flag) const {
    return flag.toLower() == tr("yes");
}

QList<PropertyRow> TpmWhoWidget::rows() const {
    return {{tr("AUM ID"), record_.aumId, true},
            {tr("Last name"), record_.lastName, false},
            {tr("First name"), record_.firstName, false},
            {tr("Fathers name"), record_.fathersName, false},
            {tr("Login"), record_.login, false},
            {tr("Successful logins"), record_.successfulLogins, false},
            {tr("Failed logins"), record_.failedLogins, false}};
}

void TpmWhoWidget::fillData() {
    // A widget takes no second layout while it has one, so any earlier layout goes first; on the
    // error path the page is left without a layout.
    delete layout();
    if (!record_.error.isEmpty()) {
        showLoadError(this, record_.error);
        table_->hide();
        flags_->hide();
        for (QCheckBox* box : flagBoxes())
            box->hide();
        return;
    }
    auto* box = new QVBoxLayout(this);
    box->addWidget(table_);
    showPropertyRows(table_, rows());
    box->addWidget(flags_);
    delete flags_->layout();
    auto* flagsLayout = new QVBoxLayout(flags_);
    const QList<QCheckBox*> boxes = flagBoxes();
    const QStringList fields = flagFields();
    for (int i = 0; i < boxes.size(); ++i) {
        // Blocking the box's signals keeps keepState from flipping the state just set from the
        // record back again.
        const QSignalBlocker blocker(boxes.at(i));
        boxes.at(i)->setChecked(isYes(fields.at(i)));
        flagsLayout->addWidget(boxes.at(i));
    }
    box->addStretch();
    // Widths are restored only on this path, matching the destructor, which saves them only when
    // there was no error.
    restoreColumnWidths(table_, columnsPrefix);
}

// A click gives the box back the state it had: the flags are shown, not changed.
void TpmWhoWidget::keepState(QCheckBox* box, int state) {
    const QSignalBlocker blocker(box);
    // stateChanged arrives after the box has changed, so setting the opposite state restores the
    // old one; e.g. a click that checks the box reports Checked and the box is set back to
    // Unchecked. The blocker stops this reset from emitting stateChanged again.
    box->setCheckState(state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TpmWhoWidget::blockStateChanged(int state) {
    keepState(blocked_, state);
}

void TpmWhoWidget::adminStateChanged(int state) {
    keepState(administrator_, state);
}

void TpmWhoWidget::passStateChanged(int state) {
    keepState(changePassword_, state);
}

void TpmWhoWidget::logonStateChanged(int state) {
    keepState(autologon_, state);
}

QString TpmWhoWidget::document() const {
    QList<PropertyRow> document = rows();
    const QStringList labels = {tr("Blocked flag"), tr("Administrator"),
                                tr("Change password permission"), tr("Autologon enabled")};
    const QStringList fields = flagFields();
    // Each flag becomes a yes or no row after the record's rows, so any word other than yes, in
    // any letter case, prints as no.
    for (int i = 0; i < labels.size(); ++i)
        document << PropertyRow{labels.at(i), isYes(fields.at(i)) ? tr("yes") : tr("no"), false};
    return PropertyPageHtml::document(tr("Who"), document);
}

void TpmWhoWidget::print(QPrinter* printer) {
    printDocument(document(), printer);
}
