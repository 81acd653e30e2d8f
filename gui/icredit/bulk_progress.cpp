/*
 * Sets up the shared progress dialog with the editor's title and the given maximum, leaving its
 * label and cancel text empty.
 */
#include "bulk_progress.h"

#include <QObject>

BulkProgress::BulkProgress(QWidget* parent, int maximum)
    : dialogs::Progress(parent, {QObject::tr("ZURUZ IC management tool for registry"), QString(),
                                 QString(), maximum}) {}
