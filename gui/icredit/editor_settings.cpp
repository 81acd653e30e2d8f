/*
 * Restores a window's stored position; a missing key reads back as the (-2, -2) marker, and then
 * nothing moves.
 */
#include "editor_settings.h"

#include <QWidget>

void moveToStoredPosition(const QSettings& settings, QWidget& window, const QString& key) {
    static const QPoint notStored(-2, -2);
    const QPoint position = settings.value(key, notStored).toPoint();
    if (position != notStored)
        window.move(position);
}
