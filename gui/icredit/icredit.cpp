// The window's frame: construction, the status line, the enabling of the actions, help, about
// and closing.
#include "icredit.h"

#include "dialogs.h"
#include "window_state.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QSignalBlocker>
#include <QUrl>

namespace {

const char version[] = "1.3.8";

} // namespace

// The title without the modified mark, used for the window and for message boxes.
QString icredit::plainTitle() {
    return QObject::tr("ZURUZ IC management tool for registry");
}

icredit::icredit(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    ui.setupUi(this);
    // When the list found volumes with duplicated serials, construction stops here: no settings
    // are read, no trees are built and no signals are connected.
    mDuplicatedSerials = mRegistryList.mDuplicatedSerials;
    if (mDuplicatedSerials)
        return;
    // The main window's size and place come from this group, and the destructor writes them back
    // to the same group.
    mSettings.beginGroup("MainWindow");
    resize(mSettings.value("size", QSize(800, 600)).toSize());
    moveToStoredPosition(mSettings, *this, "pos");
    mSettings.endGroup();

    ui.treeWidget->clear();
    ui.treeWidget->setColumnCount(1);
    ui.treeWidget->setHeaderHidden(true);
    ui.treeWidget_2->setRootIsDecorated(false);
    ui.treeWidget_2->clear();
    ui.treeWidget_2->setColumnCount(3);
    ui.treeWidget_2->setHeaderLabels({tr("State"), tr("Name"), tr("Type"), tr("Value")});

    // The three roots from which the key tree is built.
    mRootKeys << "HKEY_LOCAL_MACHINE\\Software"
              << "HKEY_LOCAL_MACHINE\\System"
              << "HKEY_CURRENT_USER";
    {
        // No item-changed handling, and so no pending events run, while the window is half built.
        const QSignalBlocker blocker(ui.treeWidget);
        createRootItems();
    }
    // The status line is filled once, before any signal is connected.
    updateStatusBar();

    ui.checkBox->setChecked(true);
    ui.checkBox->hide();
    connect(ui.checkBox, &QCheckBox::stateChanged, this, &icredit::checkBoxStateChanged);
    connect(ui.actionExport, &QAction::triggered, this, &icredit::actionExport);
    connect(ui.actionImport, &QAction::triggered, this, &icredit::actionImport);
    connect(ui.actionHelp, &QAction::triggered, this, &icredit::actionHelp);
    connect(ui.actionExit, &QAction::triggered, this, &icredit::actionExit);
    connect(ui.actionAbout, &QAction::triggered, this, &icredit::actionAbout);
    connect(ui.actionSave, &QAction::triggered, this, &icredit::actionSave);
    connect(ui.actionSave_as, &QAction::triggered, this, &icredit::actionSaveAs);
    connect(ui.actionOpen, &QAction::triggered, this, &icredit::actionOpen);
    connect(ui.actionLoad_file, &QAction::triggered, this, &icredit::actionLoad);
    connect(ui.actionEdit_list, &QAction::triggered, this, &icredit::actionEditList);
    connect(ui.actionReload, &QAction::triggered, this, &icredit::actionReload);
    connect(ui.actionReload_keys, &QAction::triggered, this, &icredit::actionReloadKeys);
    setWindowTitle(plainTitle());
    ui.treeWidget_2->installEventFilter(this);
    ui.treeWidget_2->setIconSize(QSize(16, 16));
    connect(ui.actionUnload_file, &QAction::triggered, this, &icredit::actionUnload);
    connect(ui.actionSelect_All, &QAction::triggered, this, &icredit::actionSelectAll);
    connect(ui.actionClear_Selection, &QAction::triggered, this, &icredit::actionClearSelection);
    connect(ui.actionClear_list, &QAction::triggered, this, &icredit::actionClearList);
    connect(ui.actionSet_watch, &QAction::triggered, this, &icredit::actionWatch);
    connect(ui.actionUnset_watch, &QAction::triggered, this, &icredit::actionUnwatch);
    connect(ui.actionSelect_by_mask, &QAction::triggered, this, &icredit::actionSelectByFilter);
    // Any focus move in the application re-runs the watch enabling; the destructor disconnects
    // this before the widgets go.
    connect(qApp, &QApplication::focusChanged, this, &icredit::focusChanged);
    connect(ui.treeWidget_2, &QTreeWidget::itemSelectionChanged, this,
            &icredit::itemSelectionChanged);
    connect(ui.actionImport_from_file, &QAction::triggered, this, &icredit::importFromFile);
    connect(ui.actionExport_to_file, &QAction::triggered, this, &icredit::exportToFile);
    updateMarks();
    ui.treeWidget_2->setSortingEnabled(true);
    // The value tree starts sorted by column 1, the name column, in ascending order.
    ui.treeWidget_2->sortByColumn(1, Qt::AscendingOrder);
    setWindowIcon(QIcon(":/images/logo.png"));
    // A status message written by anything else is replaced by the state line, because
    // updateStatusBar runs on each change and blocks its own signals while it writes.
    connect(ui.statusBar, &QStatusBar::messageChanged, this, &icredit::messageChanged);
    // The title's mark is the list's modified state: the state word of the status line and the
    // enabling of Save follow every change of it, whichever operation made it.
    connect(this, &QWidget::windowTitleChanged, this, &icredit::updateStatusBar);
    ui.label_2->setText(tr("Filter:"));

    restoreSplitter(ViewStore(), *ui.splitter, "splitter");
    restoreTreeState(ui.treeWidget, "ui.treeWidget");
    restoreTreeState(ui.treeWidget_2, "ui.treeWidget_2");
    // The value columns are fitted only when the value tree's first column has no stored width.
    mFitValueColumns = !storedColumnWidth(ViewStore(), "ui.treeWidget_2", 0);
}

icredit::~icredit() {
    // The widgets go before the window: their focus changes must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, &icredit::focusChanged);
    // Written back under the same group the constructor read.
    mSettings.beginGroup("MainWindow");
    mSettings.setValue("size", size());
    mSettings.setValue("pos", pos());
    mSettings.endGroup();
}

QStringList icredit::listedPaths() const {
    // The keys of the loaded records; the status count adds the pending additions to these and
    // takes the removals away.
    return mRegistryList.mRecords.keys();
}

bool icredit::isListed(const QString& path) const {
    // Compared without regard to letter case.
    return listedPaths().contains(path, Qt::CaseInsensitive);
}

icredit::Marks icredit::marks() const {
    // Lookups of the listed, added and removed paths, in that order.
    return {PathLookup(listedPaths()), PathLookup(mAddedPaths), PathLookup(mRemovedPaths)};
}

void icredit::updateStatusBar() {
    // Signals are blocked so that showMessage below does not call this again through
    // messageChanged.
    const bool blocked = ui.statusBar->blockSignals(true);
    QString path =
        ui.treeWidget->currentItem() ? itemPath(ui.treeWidget->currentItem()) : QString();
    // Example: 10 listed, 2 added and 1 removed gives 11 records.
    const int count = listedPaths().size() + mAddedPaths.size() - mRemovedPaths.size();
    QString state = tr("Not modified");
    // Save as is enabled whenever there are records to save; Save is enabled only while the title
    // carries the mark.
    ui.actionSave_as->setEnabled(count != 0);
    ui.actionSave->setEnabled(false);
    if (windowTitle().contains('*')) {
        state = tr("Modified");
        ui.actionSave->setEnabled(true);
        ui.actionSave_as->setEnabled(true);
    }
    ui.statusBar->clearMessage();
    // NUL separators in the path show as backslashes.
    path.replace(QChar(0), '\\');
    ui.statusBar->showMessage(
        tr("%1          Number of records %2          %3").arg(path).arg(count).arg(state));
    // The earlier blocking state is restored rather than simply cleared, so a caller that had
    // blocked signals keeps them blocked.
    ui.statusBar->blockSignals(blocked);
}

void icredit::hovered(QAction*) {
    updateStatusBar();
}

void icredit::messageChanged(const QString&) {
    updateStatusBar();
}

// Set watch is enabled when some selected row is not controlled, and Unset watch when some row is.
// Example: with three rows, one of them controlled, both are enabled; with all three controlled,
// only Unset is.
void icredit::applySelectionRule() {
    const QList<QTreeWidgetItem*> rows = ui.treeWidget_2->selectedItems();
    if (rows.isEmpty()) {
        ui.actionSet_watch->setEnabled(false);
        ui.actionUnset_watch->setEnabled(false);
        return;
    }
    const QString controlled = tr("controlled");
    int counted = 0;
    for (QTreeWidgetItem* row : rows)
        if (row->text(0).startsWith(controlled))
            ++counted;
    ui.actionSet_watch->setEnabled(counted != rows.size());
    ui.actionUnset_watch->setEnabled(counted != 0);
}

// Both actions start disabled, and the focused tree decides which to enable. In the key tree only
// a current item that is not a root counts, and its check state picks one action; when neither
// tree has focus, both stay disabled.
void icredit::applyFocusRule() {
    ui.actionSet_watch->setEnabled(false);
    ui.actionUnset_watch->setEnabled(false);
    if (ui.treeWidget->hasFocus()) {
        QTreeWidgetItem* current = ui.treeWidget->currentItem();
        if (!current || !current->parent())
            return;
        const bool checked = current->checkState(0) == Qt::Checked;
        ui.actionSet_watch->setEnabled(!checked);
        ui.actionUnset_watch->setEnabled(checked);
    } else if (ui.treeWidget_2->hasFocus()) {
        ui.treeWidget_2->setSortingEnabled(false);
        applySelectionRule();
        ui.treeWidget_2->setSortingEnabled(true);
    }
}

void icredit::focusChanged() {
    applyFocusRule();
}

void icredit::on_treeWidget_itemClicked(QTreeWidgetItem*, int) {
    focusChanged();
}

void icredit::on_treeWidget_itemSelectionChanged() {
    ui.treeWidget_2->setSortingEnabled(false);
    focusChanged();
    ui.treeWidget_2->setSortingEnabled(true);
}

void icredit::itemSelectionChanged() {
    // Both actions are enabled first, then narrowed by the selection, then by focus, which can
    // disable them again.
    ui.actionSet_watch->setEnabled(true);
    ui.actionUnset_watch->setEnabled(true);
    ui.treeWidget_2->setSortingEnabled(false);
    applySelectionRule();
    ui.treeWidget_2->setSortingEnabled(true);
    focusChanged();
}

void icredit::actionHelp() {
    // The manual is a PDF next to the executable, opened with the system's viewer.
    QDesktopServices::openUrl(QUrl::fromLocalFile(
        QString("%1/%2").arg(QCoreApplication::applicationDirPath(), "icredit.pdf")));
}

void icredit::actionAbout() {
    dialogs::about(this, plainTitle(),
                   QObject::tr("<b>ZURUZ IC management tool for registry</b><br>Version ") +
                       version);
}

void icredit::actionExit() {
    close();
}

void icredit::closeEvent(QCloseEvent* event) {
    {
        ViewStore view;
        // The layout is saved before the list, so it is kept even when the close is refused.
        saveSplitter(view, *ui.splitter, "splitter");
    }
    saveTreeState(ui.treeWidget, "ui.treeWidget");
    saveTreeState(ui.treeWidget_2, "ui.treeWidget_2");
    // A result of -1 from maybeSave keeps the window open; any other result lets it close.
    if (maybeSave() == -1)
        event->ignore();
    else
        event->accept();
}

void icredit::saveTreeState(QTreeWidget* tree, const QString& prefix) {
    ViewStore view;
    saveColumnWidths(view, *tree, prefix);
}

void icredit::restoreTreeState(QTreeWidget* tree, const QString& prefix) {
    restoreColumnWidths(ViewStore(), *tree, prefix, tree->columnCount());
}

bool icredit::showErrors() {
    QStringList& list = errors();
    // With no errors gathered, this returns true and shows nothing.
    if (list.isEmpty())
        return true;
    // All gathered errors go into one box, one per line, and are then cleared so they are not
    // shown twice.
    dialogs::critical(this, plainTitle(), list.join("\n"));
    list.clear();
    return false;
}

void icredit::markTitle() {
    // The mark is added only once.
    if (!windowTitle().endsWith('*'))
        setWindowTitle(windowTitle() + '*');
}

void icredit::unmarkTitle() {
    // chopped(1) removes just the trailing mark.
    if (windowTitle().endsWith('*'))
        setWindowTitle(windowTitle().chopped(1));
}

// The mark follows the pending lists: any added or removed path marks the title, and none unmarks
// it. The status line then follows through windowTitleChanged.
void icredit::settleTitle() {
    if (mAddedPaths.isEmpty() && mRemovedPaths.isEmpty())
        unmarkTitle();
    else
        markTitle();
}
