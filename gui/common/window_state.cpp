/*
 * Stores a window's place and size, a splitter's state and a tree's column widths in a QSettings
 * object, and restores them, each under keys the caller names. Column widths are kept under one
 * key per column built by columnKey. Restoring looks each column up on its own and sizes a column
 * to its contents when its key is absent.
 */
#include "window_state.h"

#include <QAbstractItemModel>
#include <QPoint>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QWidget>

void restoreWindowGeometry(const QSettings& settings, QWidget& window, const QString& positionKey,
                           const QString& sizeKey, const QSize& fallback) {
    // Without a stored position the window keeps the place it has. The size is always set, from
    // the fallback when no size is stored.
    if (settings.contains(positionKey))
        window.move(settings.value(positionKey).toPoint());
    window.resize(settings.value(sizeKey, fallback).toSize());
}

void saveWindowGeometry(QSettings& settings, const QWidget& window, const QString& positionKey,
                        const QString& sizeKey) {
    settings.setValue(positionKey, window.pos());
    settings.setValue(sizeKey, window.size());
}

void restoreSplitter(const QSettings& settings, QSplitter& splitter, const QString& key) {
    // A missing key gives an empty byte array, and restoreState rejects it and leaves the splitter
    // as it is.
    splitter.restoreState(settings.value(key).toByteArray());
}

void saveSplitter(QSettings& settings, const QSplitter& splitter, const QString& key) {
    settings.setValue(key, splitter.saveState());
}

QString columnKey(const QString& prefix, int column) {
    // For example, prefix "ui.twList" and column 2 give the key "ui.twList_2".
    return QStringLiteral("%1_%2").arg(prefix).arg(column);
}

std::optional<int> storedColumnWidth(const QSettings& settings, const QString& prefix, int column) {
    const QString key = columnKey(prefix, column);
    // contains is checked first so that a missing key is told apart from a stored width of zero.
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toInt();
}

void saveColumnWidths(QSettings& settings, const QTreeView& tree, const QString& prefix,
                      int columnCount) {
    for (int i = 0; i < columnCount; ++i)
        settings.setValue(columnKey(prefix, i), tree.columnWidth(i));
}

void saveColumnWidths(QSettings& settings, const QTreeView& tree, const QString& prefix) {
    // Takes the count from the tree's model, so the tree must have a model set.
    saveColumnWidths(settings, tree, prefix, tree.model()->columnCount());
}

void restoreColumnWidths(const QSettings& settings, QTreeView& tree, const QString& prefix,
                         int columnCount) {
    for (int i = 0; i < columnCount; ++i) {
        const std::optional<int> width = storedColumnWidth(settings, prefix, i);
        if (width)
            tree.setColumnWidth(i, *width);
        else
            tree.resizeColumnToContents(i);
    }
}
