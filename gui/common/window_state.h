// The state of a window that a program keeps in its settings between runs: the window's place and
// size, its splitters and the widths of its list columns.
#ifndef WINDOW_STATE_H
#define WINDOW_STATE_H

#include <QSize>
#include <QString>

#include <optional>

class QSettings;
class QSplitter;
class QTreeView;
class QWidget;

// Moves the window to the stored place (none stored: where it is) and gives it the stored size
// (none stored: fallback).
void restoreWindowGeometry(const QSettings& settings, QWidget& window, const QString& positionKey,
                           const QString& sizeKey, const QSize& fallback);
void saveWindowGeometry(QSettings& settings, const QWidget& window, const QString& positionKey,
                        const QString& sizeKey);

void restoreSplitter(const QSettings& settings, QSplitter& splitter, const QString& key);
void saveSplitter(QSettings& settings, const QSplitter& splitter, const QString& key);

// The keys of a tree's columns: the prefix, "_" and the column number.
QString columnKey(const QString& prefix, int column);
// The stored width of a column; none when none is stored.
std::optional<int> storedColumnWidth(const QSettings& settings, const QString& prefix, int column);
// The widths of the first columnCount columns; without a count, of every column of the model.
void saveColumnWidths(QSettings& settings, const QTreeView& tree, const QString& prefix,
                      int columnCount);
void saveColumnWidths(QSettings& settings, const QTreeView& tree, const QString& prefix);
// The stored widths of the first columnCount columns; a column without one is sized to its
// contents.
void restoreColumnWidths(const QSettings& settings, QTreeView& tree, const QString& prefix,
                         int columnCount);

#endif
