/*
 * Shows the given missing registry entries in a files list dialog, passing willBeRemoved on.
 */
#include "missing_entries.h"

#include "dialogs.h"

#include <QObject>

void showMissingEntries(QWidget* parent, const QStringList& entries, bool willBeRemoved) {
    dialogs::filesList(parent, {QObject::tr("Next registry keys/parameters not exists in system "),
                                entries, willBeRemoved});
}
