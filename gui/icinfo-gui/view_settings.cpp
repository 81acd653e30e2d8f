/*
 * Binds the shared save and restore of column widths and splitter states to the viewer's own
 * settings store. Each call opens a fresh store from viewerSettings and passes it on, so nothing
 * is held between calls. The QTreeWidget overloads take the column count from the tree itself.
 */
#include "view_settings.h"

#include "window_state.h"

#include <QTreeWidget>

std::unique_ptr<QSettings> viewerSettings() {
    return std::make_unique<PcSettings>(QStringLiteral("velmarion"), QStringLiteral("icinfogui"));
}

void saveColumnWidths(QTreeView* view, const QString& prefix, int columnCount) {
    // The temporary store is dropped when the call returns.
    saveColumnWidths(*viewerSettings(), *view, prefix, columnCount);
}

void saveColumnWidths(QTreeWidget* tree, const QString& prefix) {
    saveColumnWidths(tree, prefix, tree->columnCount());
}

void restoreColumnWidths(QTreeView* view, const QString& prefix, int columnCount) {
    restoreColumnWidths(*viewerSettings(), *view, prefix, columnCount);
}

void restoreColumnWidths(QTreeWidget* tree, const QString& prefix) {
    restoreColumnWidths(tree, prefix, tree->columnCount());
}

void saveSplitterState(QSplitter* splitter, const QString& key) {
    saveSplitter(*viewerSettings(), *splitter, key);
}

void restoreSplitterState(QSplitter* splitter, const QString& key) {
    restoreSplitter(*viewerSettings(), *splitter, key);
}
