/*
 * Re-emits each change of the current row as a signal, with both indexes.
 */
#include "TpmMainLogTreeView.h"

void TpmMainLogTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    emit currentIndexChanged(current, previous);
}
