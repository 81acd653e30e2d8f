/*
 * Turns Delete key presses and context-menu events on a dialog's table into calls of the caller's
 * remove function.
 */
#include "list_deletion.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

void handleListDeletion(QWidget* dialog, QTreeWidget* table, QEvent* event,
                        const QString& deleteText, const std::function<void()>& remove) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        remove();
    } else if (event->type() == QEvent::ContextMenu) {
        QMenu menu(dialog);
        QAction* action = menu.addAction(deleteText);
        action->setEnabled(table->currentItem() != nullptr);
        QObject::connect(action, &QAction::triggered, dialog, remove);
        // The action belongs to the menu on the stack, so its connection to remove ends when the
        // menu closes.
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
    }
}
