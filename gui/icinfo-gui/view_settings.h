// The viewer's remembered layout: its window's place and size, column widths of its tables and
// splitter states, in its settings on the PC, each opened afresh for its call.
#ifndef ICINFO_GUI_VIEW_SETTINGS_H
#define ICINFO_GUI_VIEW_SETTINGS_H

#include "pc_settings.h"

#include <QString>

#include <memory>

class QSplitter;
class QTreeView;
class QTreeWidget;

// The store of organisation "velmarion", application "icinfogui".
std::unique_ptr<QSettings> viewerSettings();

// Column c's width goes under "<prefix>_<c>" (window_state.h).
void saveColumnWidths(QTreeWidget* tree, const QString& prefix);
void saveColumnWidths(QTreeView* view, const QString& prefix, int columnCount);
// A column without a stored width is sized to its contents.
void restoreColumnWidths(QTreeView* view, const QString& prefix, int columnCount);
void restoreColumnWidths(QTreeWidget* tree, const QString& prefix);

void saveSplitterState(QSplitter* splitter, const QString& key);
// A missing or unreadable state leaves the splitter as it is.
void restoreSplitterState(QSplitter* splitter, const QString& key);

#endif
