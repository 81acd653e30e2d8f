// The control mark of a file in the file pane, and how the Control and Uncontrol commands move a
// file between the pending lists of the main window.
#ifndef ICFEDIT_MARK_STATE_H
#define ICFEDIT_MARK_STATE_H

#include "file_list.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Kept as an integer in the Qt::UserRole data of a row's state column.
enum MarkState { Controlled = 0, Uncontrolled = 1, AddPending = 2, RemovePending = 3 };

// What is pending for the list until the next save, named by local paths.
struct PendingMarks {
    QStringList& pendingAdd;
    QStringList& pendingRemove;
    QMap<QString, RecordKey>& removedRecords;
};

// The mark of a file whose local path is `path`; `listed` tells whether the list holds its record.
MarkState markOf(const QStringList& pendingAdd, const QStringList& pendingRemove, bool listed,
                 const QString& path);

// Control: the file is to be (or stay) in the list.
void markForControl(PendingMarks marks, const QString& path, bool listed);

// Uncontrol: the file is to leave the list; `key` is its record key, kept for the save.
void markForUncontrol(PendingMarks marks, const QString& path, const RecordKey& key, bool listed);

#endif
