// The filter row of the file pane and "Select by filter".
#include "FMain.h"

#include "dialogs.h"
#include "wildcard.h"

void FMain::checkBoxStateChanged(int) {
    filterChanged();
}

// Adds to the selection every row of the tree pane whose second column fits the mask, and every
// item of the list pane whose text fits it. Nothing is deselected, and a cancelled dialog or an
// empty mask changes nothing.
void FMain::selectMask() {
    bool ok = false;
    const QString mask = dialogs::text(this, tr("Mask"), tr("Enter filename mask"),
                                       QLineEdit::Normal, QString(), &ok);
    if (!ok || mask.isEmpty())
        return;
    for (int i = 0; i < ui.twList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui.twList->topLevelItem(i);
        if (fitsMask(row->text(1), mask))
            row->setSelected(true);
    }
    for (int i = 0; i < ui.lwList->count(); ++i) {
        QListWidgetItem* item = ui.lwList->item(i);
        if (fitsMask(item->text(), mask))
            item->setSelected(true);
    }
}
