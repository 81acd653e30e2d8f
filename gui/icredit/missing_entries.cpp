#include "missing_entries.h"

#include "files_list_dialog.h"

#include <QLabel>
#include <QTreeWidget>

void showMissingEntries(QWidget* parent, const QStringList& entries, bool willBeRemoved) {
    FilesListDialog dialog(
        QT_TRANSLATE_NOOP("FilesListDialog", "Next registry keys/parameters not exists in system "),
        parent);
    if (!willBeRemoved)
        dialog.mTailLabel->hide();
    for (const QString& entry : entries)
        new QTreeWidgetItem(dialog.mTree, QStringList{entry});
    dialog.exec();
}
