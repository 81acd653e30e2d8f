// Tells the administrator which keys and values the registry lacks, in gui/common's
// FilesListDialog.
#ifndef ICREDIT_MISSING_ENTRIES_H
#define ICREDIT_MISSING_ENTRIES_H

#include <QStringList>

class QWidget;

// One row per entry, in the order given; willBeRemoved keeps the tail that says they leave the
// list at the next save.
void showMissingEntries(QWidget* parent, const QStringList& entries, bool willBeRemoved);

#endif
