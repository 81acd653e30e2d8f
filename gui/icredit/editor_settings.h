// Where the registry list editor keeps its window state: in its settings on the PC, the window's
// size and place under "velmarion", the splitter, column widths and the record list dialog's
// place under "Velmarion" (one file: names differ only in letter case).
#ifndef ICREDIT_EDITOR_SETTINGS_H
#define ICREDIT_EDITOR_SETTINGS_H

#include "pc_settings.h"

class QWidget;

class WindowStore : public PcSettings {
public:
    WindowStore() : PcSettings(QStringLiteral("velmarion"), QStringLiteral("icredit")) {}
};

class ViewStore : public PcSettings {
public:
    ViewStore() : PcSettings(QStringLiteral("Velmarion"), QStringLiteral("icredit")) {}
};

// Moves the window to the position stored under key; none stored, or the point (-2, -2) that
// stands for none, leaves it where the window system puts it.
void moveToStoredPosition(const QSettings& settings, QWidget& window, const QString& key);

#endif
