/*
 * Builds the list-editing dialog from three sources: records on mounted volumes, records on
 * unmounted volumes and paths waiting to be added. Each row is tagged with its RowKind. Deleting
 * rows never changes the file list itself. A pending row is taken out of the owner's pendingAdd,
 * and any other row is added to the owner's pendingRemove and removedRecords under its local path.
 * The filter hides rows whose in-volume path does not pass the mask.
 */
#include "FEditList.h"

#include "FMain.h"
#include "dialogs.h"
#include "list_deletion.h"
#include "shown_path.h"
#include "wildcard.h"
#include "window_state.h"

#include <QSet>

namespace {

// Role on column 1 that holds the row's RowKind; Qt::UserRole on the same column holds a pending
// row's path as the owner stores it.
const int kindRole = Qt::UserRole + 1;

// Strips every leading backslash so that root + '\\' + path has one separator; a path "\\Windows"
// gives "Windows".
QString withoutLeadingBackslashes(QString path) {
    while (path.startsWith('\\'))
        path.remove(0, 1);
    return path;
}

} // namespace

QString fsKindName(int kind) {
    static const char* const names[] = {"FAT", "FAT16", "FAT32", "NTFS", "EXT2", "EXT3", "ext4"};
    // Indices 0 to 6 pick a name from the table; anything else, negatives included, gives
    // "unknown".
    return kind >= 0 && kind < 7 ? names[kind] : "unknown";
}

bool TreeWidgetItem::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // Column 0 compares as numbers, reversed, so an ascending sort puts greater file numbers
    // first; a text that is not a number counts as 0.
    if (column == 0)
        return text(0).toLongLong() > other.text(0).toLongLong();
    return text(column).toLower() < other.text(column).toLower();
}

FEditList::FEditList(const FileList& fileList, const QStringList& pendingAdd,
                     const QMap<QString, quint32>& missingRecords, FMain* owner, QWidget* parent)
    : QDialog(parent), owner(owner) {
    ui.setupUi(this);
    ui.checkBox->setChecked(true);
    ui.checkBox->hide();
    const QList<VolumeInfo> volumes = FileList::volumes();
    const QList<quint32> missingNumbers = missingRecords.values();
    // Record numbers of missing records; a record whose number is here is left out, as is one
    // whose local path is already pending removal.
    const QSet<quint32> missing(missingNumbers.begin(), missingNumbers.end());
    for (auto record = fileList.records.cbegin(); record != fileList.records.cend(); ++record) {
        const QString root = mountPointOf(volumes, record.key().first);
        // With no volume for the record's device the root is empty and the local path starts with
        // a backslash.
        const QString local = root + '\\' + withoutLeadingBackslashes(record.key().second);
        const quint32 number = record.value().number;
        if (owner->pendingRemove.contains(local) || missing.contains(number))
            continue;
        addRow(RecordRow,
               {QString::number(number), record.key().first, record.key().second,
                fsKindName(record.value().fsKind)},
               QColor(216, 245, 212));
    }
    for (auto record = fileList.unmountedRecords.cbegin();
         record != fileList.unmountedRecords.cend(); ++record) {
        addRow(UnmountedRow,
               {QString::number(record.value().number), record.key().first, record.key().second,
                fsKindName(record.value().fsKind)},
               QColor());
    }
    for (const QString& path : pendingAdd) {
        QString local = shownPath(QString(path).replace('/', '\\'));
        const int rootEnd = local.indexOf(":\\");
        // The root runs up to and including the first ":\\"; for "C:\\Windows\\x.dll" it is "C:\\"
        // and the in-volume column gets "Windows\\x.dll". Without ":\\" the root is empty.
        const QString root = rootEnd < 0 ? QString() : local.left(rootEnd + 2);
        QString device = root;
        // Mount points match without regard to case; with no match the device column shows the
        // root text itself.
        for (const VolumeInfo& volume : volumes) {
            if (volume.mountPoint.toLower() == root.toLower()) {
                device = volume.device;
                break;
            }
        }
        addRow(PendingRow, {QString(), device, local.mid(root.size()), QString()},
               QColor(245, 214, 212));
        // Sorting is enabled only after all rows are added, so the last top-level item is the row
        // just added. It keeps the unaltered path so that removeItem can remove exactly this
        // string from pendingAdd.
        ui.twList->topLevelItem(ui.twList->topLevelItemCount() - 1)->setData(1, Qt::UserRole, path);
    }

    ui.twList->installEventFilter(this);
    for (int i = 0; i < ui.twList->columnCount(); ++i)
        ui.twList->resizeColumnToContents(i);
    ui.twList->setSortingEnabled(true);
    connect(ui.twList, &QTreeWidget::itemSelectionChanged, this, &FEditList::itemSelectionChanged);
    connect(ui.checkBox, &QCheckBox::stateChanged, this, &FEditList::checkBoxStateChanged);
    ui.deleteButton->setEnabled(false);
}

void FEditList::addRow(RowKind kind, const QStringList& cells, const QColor& background) {
    auto* row = new TreeWidgetItem(ui.twList, cells);
    row->setData(1, kindRole, static_cast<int>(kind));
    // An invalid colour, as unmounted rows get, leaves the default background.
    if (background.isValid()) {
        for (int column = 0; column < 4; ++column)
            row->setBackground(column, background);
    }
}

void FEditList::itemSelectionChanged() {
    ui.deleteButton->setEnabled(!ui.twList->selectedItems().isEmpty());
}

void FEditList::checkBoxStateChanged(int) {
    on_eFilter_textChanged(ui.eFilter->text());
}

void FEditList::on_bClear_clicked() {
    ui.eFilter->clear();
}

void FEditList::on_eFilter_textChanged(const QString&) {
    const QString mask = ui.eFilter->text();
    for (int i = 0; i < ui.twList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui.twList->topLevelItem(i);
        // An empty mask shows every row; otherwise the mask's expression must be found somewhere
        // in the in-volume path, without regard to case.
        row->setHidden(!mask.isEmpty() && !passesFilter(row->text(2), mask));
    }
}

void FEditList::on_okButton_clicked() {
    // Deletions already went into the owner's lists, so closing through reject loses none of them.
    reject();
}

void FEditList::on_deleteButton_clicked() {
    removeItem();
}

void FEditList::removeItem() {
    if (dialogs::question(this, tr("ZURUZ IC management tool for OS files"),
                          tr("Do you want to delete selected records?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    const QList<VolumeInfo> volumes = FileList::volumes();
    for (QTreeWidgetItem* row : ui.twList->selectedItems()) {
        // A pending row only undoes its addition; every other row becomes a pending removal.
        if (row->data(1, kindRole).toInt() == PendingRow) {
            owner->pendingAdd.removeAll(row->data(1, Qt::UserRole).toString());
        } else {
            const QString root = mountPointOf(volumes, row->text(1));
            const QString path = withoutLeadingBackslashes(row->text(2));
            // Rebuilds the same local path the constructor uses to skip records already pending
            // removal.
            const QString local = root + '\\' + path;
            owner->pendingRemove.append(local);
            owner->removedRecords.insert(local, RecordKey(row->text(1), path));
        }
        // selectedItems returned a copy before the loop, so deleting each item in turn leaves the
        // rest of the loop's pointers valid.
        delete row;
    }
}

bool FEditList::eventFilter(QObject*, QEvent* event) {
    handleListDeletion(this, ui.twList, event, tr("Delete"), [this] { removeItem(); });
    // Always returns false, so the list still gets every event after handleListDeletion has seen
    // it.
    return false;
}

void FMain::editList() {
    FEditList dialog(fileList, pendingAdd, missingRecords, this, this);
    EditorSettings settings;
    // Uses the keys "pos_" and "size_", apart from the main window's "pos" and "size"; 400 by 400
    // when no size is stored.
    restoreWindowGeometry(settings, dialog, "pos_", "size_", QSize(400, 400));
    dialog.exec();
    saveWindowGeometry(settings, dialog, "pos_", "size_");
    relistCurrent();
}
