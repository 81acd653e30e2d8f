// The keys of a list dialog's table: the Delete key and a context menu with one action, both of
// which delete the selected rows.
#ifndef LIST_DELETION_H
#define LIST_DELETION_H

#include <QString>

#include <functional>

class QEvent;
class QTreeWidget;
class QWidget;

// For the dialog's event filter on its table: Delete runs remove; a context menu over the table
// offers deleteText, enabled only when the table has a current row. The event goes on to the
// table either way.
void handleListDeletion(QWidget* dialog, QTreeWidget* table, QEvent* event,
                        const QString& deleteText, const std::function<void()>& remove);

#endif
