// The filter row under the values pane and the selection actions, all on the Name column.
#include "icredit.h"

#include "dialogs.h"
#include "wildcard.h"

#include <QRegExp>

namespace {

// Both the filter and the mask match only the text of this column, lowercased.
const int nameColumn = 1;

} // namespace

// The text argument is ignored: the filter is read from the line edit itself, so
// checkBoxStateChanged can rerun it with an empty string. An empty filter shows every row.
void icredit::on_lineEdit_textChanged(const QString&) {
    QTreeWidget* pane = ui.treeWidget_2;
    pane->setSortingEnabled(false);
    const QString filter = ui.lineEdit->text();
    for (int i = 0; i < pane->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = pane->topLevelItem(i);
        // Only the name is lowercased before passesFilter, while the plain substring test
        // lowercases the filter too; "RUN" shows "RunOnce" only with the box unticked.
        const QString name = row->text(nameColumn).toLower();
        const bool shown = filter.isEmpty()           ? true
                           : ui.checkBox->isChecked() ? passesFilter(name, filter)
                                                      : name.contains(filter.toLower());
        row->setHidden(!shown);
    }
    pane->setSortingEnabled(true);
}

void icredit::checkBoxStateChanged(int) {
    on_lineEdit_textChanged(QString());
}

void icredit::on_pushButton_clicked() {
    ui.lineEdit->clear();
}

void icredit::actionSelectAll() {
    ui.treeWidget_2->selectAll();
}

void icredit::actionClearSelection() {
    ui.treeWidget_2->clearSelection();
}

// Whatever text the dialog returns is used, since ok is not checked. Every row is unhidden first,
// so the selection ignores what the filter row hid, and an empty mask clears the selection of all
// rows. With the box ticked the mask is a regular expression matched anywhere in the lowercased
// name; otherwise it is a substring, so "run" selects "RunOnce".
void icredit::actionSelectByFilter() {
    bool ok = false;
    const QString mask = dialogs::text(this, tr("Mask"), tr("Enter filename mask"),
                                       QLineEdit::Normal, QString(), &ok)
                             .toLower();
    const QRegExp expression(mask, Qt::CaseSensitive, QRegExp::RegExp);
    QTreeWidget* pane = ui.treeWidget_2;
    for (int i = 0; i < pane->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = pane->topLevelItem(i);
        row->setHidden(false);
        if (mask.isEmpty()) {
            row->setSelected(false);
            continue;
        }
        const QString name = row->text(nameColumn).toLower();
        row->setSelected(ui.checkBox->isChecked() ? expression.indexIn(name) >= 0
                                                  : name.contains(mask));
    }
    pane->setFocus(Qt::OtherFocusReason);
}
