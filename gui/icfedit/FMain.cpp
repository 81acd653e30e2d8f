/*
 * Sets up the editor's main window. It keeps the title, status bar and Edit menu in step with the
 * pending changes and saves the window state on close. When the file list reports duplicated
 * serials, the constructor stops right after loading the UI, so no action is connected and no
 * volume is listed. Otherwise it connects the actions, lists the volumes with reloadMTab and fills
 * each volume row. Column widths are restored only after show(), when the tree has the width that
 * the path column's fallback halves. A '*' at the end of the title marks unsaved changes and turns
 * the Save actions on.
 */
#include "FMain.h"

#include "dialogs.h"
#include "shown_path.h"
#include "window_state.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {

const char version[] = "1.3.8";

} // namespace

FMain::FMain(QWidget* parent) : QMainWindow(parent) {
    ui.setupUi(this);
    duplicatedSerials = fileList.duplicatedSerials;
    if (duplicatedSerials)
        return;
    statusBar()->addWidget(ui.progbar, 1);
    ui.progbar->hide();

    connect(ui.menu_Edit, &QMenu::aboutToShow, this, &FMain::updateMenu);
    connect(ui.aOpen, &QAction::triggered, this, &FMain::open);
    connect(ui.aReloadFile, &QAction::triggered, this, &FMain::refreshFiles);
    connect(ui.aReloadFS, &QAction::triggered, this, &FMain::reloadMTab);
    connect(ui.aNew, &QAction::triggered, this, &FMain::newFile);
    connect(ui.aSave, &QAction::triggered, this, &FMain::save);
    connect(ui.aSaveAs, &QAction::triggered, this, &FMain::saveAs);
    connect(ui.aExit, &QAction::triggered, this, &FMain::exit);
    connect(ui.aImport, &QAction::triggered, this, &FMain::importFile);
    connect(ui.aExport, &QAction::triggered, this, &FMain::exportFile);
    connect(ui.actionExport_to_file, &QAction::triggered, this, &FMain::exportToFile);
    connect(ui.actionImport_from_file, &QAction::triggered, this, &FMain::importFromFile);
    connect(ui.aWatch, &QAction::triggered, this, &FMain::watch);
    connect(ui.aUnwatch, &QAction::triggered, this, &FMain::unwatch);
    for (QAction* view : {ui.aAsIcons, ui.aAsList, ui.aAsDetailed})
        connect(view, &QAction::triggered, this, &FMain::toggleView);
    connect(ui.aSelectAll, &QAction::triggered, this, &FMain::selectAll);
    connect(ui.aDeselect, &QAction::triggered, this, &FMain::deselect);
    connect(ui.aEditList, &QAction::triggered, this, &FMain::editList);
    connect(ui.aSelectFilter, &QAction::triggered, this, &FMain::selectMask);
    connect(ui.eFilter, &QLineEdit::textChanged, this, &FMain::filterChanged);
    connect(ui.aContents, &QAction::triggered, this, &FMain::help);
    connect(ui.aAbout, &QAction::triggered, this, &FMain::about);
    connect(ui.twTree, &QTreeWidget::currentItemChanged, this,
            qOverload<QTreeWidgetItem*, QTreeWidgetItem*>(&FMain::currentItemChanged));
    connect(ui.twList, &QTreeWidget::itemDoubleClicked, this,
            qOverload<QTreeWidgetItem*, int>(&FMain::itemDoubleClicked));
    connect(ui.lwList, &QListWidget::itemDoubleClicked, this,
            qOverload<QListWidgetItem*>(&FMain::itemDoubleClicked));
    connect(ui.actionShow_NTFS_streams, &QAction::triggered, this, &FMain::showNtfsStreams);
    connect(ui.checkBox, &QCheckBox::stateChanged, this, &FMain::checkBoxStateChanged);
    connect(ui.bClear, &QPushButton::clicked, ui.eFilter, &QLineEdit::clear);
    ui.checkBox->setChecked(true);
    ui.checkBox->hide();

    ui.twList->installEventFilter(this);
    ui.lwList->installEventFilter(this);
    ui.twTree->setRootIsDecorated(true);
    reloadMTab();
    setWindowTitle(tr("ZURUZ IC management tool for OS files"));
    // Each top-level volume row is passed to currentItemChanged as if it had become current, with
    // no previous row.
    for (int i = 0; i < ui.twTree->topLevelItemCount(); ++i)
        currentItemChanged(ui.twTree->topLevelItem(i), nullptr);
    refreshCharsetColumn();
    // Each progress report shows the bar and sets its range and value.
    fileList.progress = [this](int value, int maximum) {
        ui.progbar->show();
        ui.progbar->setMaximum(maximum);
        ui.progbar->setValue(value);
    };
    ui.twList->clear();
    updateStatusBar();
    setWindowIcon(QIcon(":/images/logo.png"));
    showStreams = false;

    {
        const EditorSettings settings;
        restoreSplitter(settings, *ui.splitter, "splitter");
        restoreWindowGeometry(settings, *this, "pos", "size", QSize(800, 600));
    }
    show();
    restoreTreeState(ui.twList, "ui.twList");
    restoreTreeState(ui.twTree, "ui.twTree");
    connect(ui.statusBar, &QStatusBar::messageChanged, this, &FMain::messageChanged);
}

void FMain::updateStatusBar() {
    // The '*' is added at most once and is not removed here.
    if ((!pendingAdd.isEmpty() || !pendingRemove.isEmpty()) && !windowTitle().endsWith('*'))
        setWindowTitle(windowTitle() + '*');
    const QString path = itemPath(ui.twTree->currentItem());
    // Listed records plus pending additions minus pending removals; 10 records, 2 additions and 3
    // removals give 9.
    const int count = fileList.records.size() + fileList.unmountedRecords.size() +
                      pendingAdd.size() - pendingRemove.size();
    QString state = tr("Not modified");
    // Save As needs a non-empty list unless the title is marked, and then both Save actions are
    // on.
    ui.aSaveAs->setEnabled(count != 0);
    ui.aSave->setEnabled(false);
    if (windowTitle().contains('*')) {
        state = tr("Modified");
        ui.aSave->setEnabled(true);
        ui.aSaveAs->setEnabled(true);
    }
    ui.statusBar->showMessage(tr("%1          Number of records %2          %3")
                                  .arg(shownPath(path))
                                  .arg(count)
                                  .arg(state));
}

void FMain::messageChanged(const QString&) {
    // showMessage would emit messageChanged again and call this slot over and over, so signals are
    // blocked meanwhile and the earlier blocking state is restored.
    const bool blocked = ui.statusBar->blockSignals(true);
    updateStatusBar();
    ui.statusBar->blockSignals(blocked);
}

void FMain::updateMenu() {
    const QList<QTreeWidgetItem*> rows = ui.twList->selectedItems();
    if (rows.isEmpty()) {
        ui.aWatch->setEnabled(false);
        ui.aUnwatch->setEnabled(false);
        return;
    }
    // A row counts as marked when its first column starts with the translated word "controlled".
    // Watch is on unless every selected row is marked, and Unwatch is on when any row is.
    const QString controlled = QObject::tr("controlled");
    int marked = 0;
    for (QTreeWidgetItem* row : rows) {
        if (row->text(0).startsWith(controlled))
            ++marked;
    }
    ui.aWatch->setEnabled(marked != rows.size());
    ui.aUnwatch->setEnabled(marked != 0);
}

void FMain::refreshCharsetColumn() {
    const QString lang = QString::fromLocal8Bit(qgetenv("LANG"));
    // The part of LANG after the first '.'; without a dot indexOf gives -1 and the whole value is
    // used, so "en_US.UTF-8" gives "UTF-8" and "C" gives "C".
    const QString environmentCharset = lang.mid(lang.indexOf('.') + 1);
    for (int i = 0; i < ui.twTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* volume = ui.twTree->topLevelItem(i);
        QString charset = environmentCharset;
        // A charset that the list holds under the text of column 4 overrides the environment's; a
        // vfat or ntfs type overrides both.
        const QString listed = fileList.charsets.value(volume->text(4));
        if (!listed.isEmpty())
            charset = listed;
        const QString type = volume->text(2).toLower();
        if (type == "vfat")
            charset = tr("CP866");
        else if (type == "ntfs")
            charset = tr("N/A");
        volume->setText(3, charset);
    }
}

void FMain::restoreTreeState(QTreeWidget* tree, const QString& prefix) {
    const EditorSettings settings;
    for (int i = 0; i < tree->columnCount(); ++i) {
        const bool pathColumn = tree == ui.twTree && i == 0;
        const std::optional<int> stored = storedColumnWidth(settings, prefix, i);
        // The directory tree's path column falls back to half the tree's width and is never sized
        // to its contents. Any other column without a stored width is set to 50 and then sized to
        // its contents.
        const int fallback = pathColumn ? ui.twTree->width() / 2 : 50;
        tree->setColumnWidth(i, stored.value_or(fallback));
        if (!pathColumn && !stored)
            tree->resizeColumnToContents(i);
    }
}

void FMain::saveTreeState(QTreeView* tree, const QString& prefix) {
    EditorSettings settings;
    saveColumnWidths(settings, *tree, prefix);
}

void FMain::closeEvent(QCloseEvent* event) {
    {
        EditorSettings settings;
        // Window state is saved before asking, so it is kept even when the close is then
        // cancelled.
        saveSplitter(settings, *ui.splitter, "splitter");
        saveWindowGeometry(settings, *this, "pos", "size");
    }
    saveTreeState(ui.twList, "ui.twList");
    saveTreeState(ui.twTree, "ui.twTree");
    if (!hasUnsavedChanges()) {
        event->accept();
        return;
    }
    switch (dialogs::question(this, QObject::tr("ZURUZ tool to manage IC for OS files"),
                              tr("There are unsaved changes. Save?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // Yes closes only when saving succeeds and leaves nothing unsaved; otherwise the window
        // stays open.
        if (saveList() && !hasUnsavedChanges())
            event->accept();
        else
            event->ignore();
        return;
    case QMessageBox::No:
        // No first drops the changes an aborted save left with the list child, so that they are
        // not written after the window closes.
        dropSentChanges();
        event->accept();
        return;
    default:
        event->ignore();
        return;
    }
}

void FMain::exit() {
    close();
}

void FMain::help() {
    // Opens icfedit.pdf in the program's directory with the system's handler for that file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(
        QString("%1/%2").arg(QCoreApplication::applicationDirPath(), "icfedit.pdf")));
}

void FMain::about() {
    dialogs::about(this, QObject::tr("ZURUZ tool to manage IC for OS files"),
                   tr("<b>ZURUZ IC management tool for OS files</b><br>Version ") + version);
}

void FMain::showNtfsStreams() {
    showStreams = ui.actionShow_NTFS_streams->isChecked();
    // Lists the current directory again with the new stream setting by replaying
    // currentItemChanged; with no current row nothing is redrawn.
    if (ui.twTree->currentItem())
        currentItemChanged(ui.twTree->currentItem(), nullptr);
}
