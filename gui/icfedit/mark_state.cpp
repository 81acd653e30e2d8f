/*
 * Decides a file's mark, checking pending add first, then pending remove, then whether the file is
 * listed. It moves paths between the window's pending lists through the references held in
 * PendingMarks.
 */
#include "mark_state.h"

MarkState markOf(const QStringList& pendingAdd, const QStringList& pendingRemove, bool listed,
                 const QString& path) {
    if (pendingAdd.contains(path))
        return AddPending;
    if (pendingRemove.contains(path))
        return RemovePending;
    return listed ? Controlled : Uncontrolled;
}

void markForControl(PendingMarks marks, const QString& path, bool listed) {
    marks.pendingRemove.removeAll(path);
    marks.removedRecords.remove(path);
    // A listed file needs no addition; undoing its removal is enough.
    if (marks.pendingAdd.contains(path) || listed)
        return;
    marks.pendingAdd.append(path);
}

void markForUncontrol(PendingMarks marks, const QString& path, const RecordKey& key, bool listed) {
    marks.pendingAdd.removeAll(path);
    if (marks.pendingRemove.contains(path) || !listed)
        return;
    marks.pendingRemove.append(path);
    marks.removedRecords.insert(path, key);
}
