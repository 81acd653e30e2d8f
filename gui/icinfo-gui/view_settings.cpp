#include "view_settings.h"

#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>

namespace {

QString columnKey(const QString& prefix, int column) {
    return QStringLiteral("%1_%2").arg(prefix).arg(column);
}

} // namespace

std::unique_ptr<QSettings> viewerSettings() {
    return std::make_unique<QSettings>(QStringLiteral("velmarion"), QStringLiteral("icinfogui"));
}

void saveColumnWidths(QTreeView* view, const QString& prefix, int columnCount) {
    const auto settings = viewerSettings();
    for (int column = 0; column < columnCount; ++column)
        settings->setValue(columnKey(prefix, column), view->columnWidth(column));
}

void saveColumnWidths(QTreeWidget* tree, const QString& prefix) {
    saveColumnWidths(tree, prefix, tree->columnCount());
}

void restoreColumnWidths(QTreeView* view, const QString& prefix, int columnCount) {
    const auto settings = viewerSettings();
    for (int column = 0; column < columnCount; ++column) {
        const QVariant width = settings->value(columnKey(prefix, column));
        if (width.isValid())
            view->setColumnWidth(column, width.toInt());
        else
            view->resizeColumnToContents(column);
    }
}

void restoreColumnWidths(QTreeWidget* tree, const QString& prefix) {
    restoreColumnWidths(tree, prefix, tree->columnCount());
}

void saveSplitterState(QSplitter* splitter, const QString& key) {
    viewerSettings()->setValue(key, splitter->saveState());
}

void restoreSplitterState(QSplitter* splitter, const QString& key) {
    splitter->restoreState(viewerSettings()->value(key).toByteArray());
}
