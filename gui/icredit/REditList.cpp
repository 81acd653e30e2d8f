/*
 * Shows a registry list's records and pending additions as sortable, filterable rows, and deletes
 * rows into the caller's pending lists. Each row keeps its full path under Qt::UserRole of the
 * number column. Its number decides where a deletion goes: -1 drops the path from the additions,
 * and any other number queues it for removal. Rows sort through RETreeWidgetItem, which caches one
 * column's key per row. The filter only hides rows and never removes them.
 */
#include "REditList.h"

#include "dialogs.h"
#include "editor_settings.h"
#include "list_deletion.h"
#include "registry_list.h"
#include "wildcard.h"
#include "window_state.h"

namespace {

const QColor storedColour(216, 245, 212);
const QColor pendingColour(245, 214, 212);
// Record paths separate their parts with NUL characters.
const QChar nul(0);

enum Column { SerialColumn, NumberColumn, KeyColumn, ValueColumn };

} // namespace

RETreeWidgetItem::RETreeWidgetItem(const QStringList& texts, long number)
    : QTreeWidgetItem(texts), number(number) {}

QStringList RETreeWidgetItem::rowTexts(long number, const QString& path) {
    // A pending entry (-1) shows an empty record number.
    QStringList texts{number == -1 ? QString() : QStringLiteral("%1").arg(number)};
    const QStringList parts = path.split(nul);
    // Two parts give only the key column, and three parts also give the value name; any other
    // count gives neither. Example: "HKLM", "Software" and "x" joined by NUL give "HKLM\Software"
    // and "x".
    if (parts.size() == 2 || parts.size() == 3)
        texts << parts[0] + QLatin1Char('\\') + parts[1];
    if (parts.size() == 3)
        texts << parts[2];
    return texts;
}

RETreeWidgetItem::SortKey RETreeWidgetItem::sortKeyOf(const QTreeWidgetItem& item, int column) {
    SortKey key;
    key.column = column;
    if (column == NumberColumn)
        key.number = item.text(column).toLong();
    else
        key.text = item.text(column).toLower();
    return key;
}

const RETreeWidgetItem::SortKey& RETreeWidgetItem::sortKey(int column) const {
    // A different column recomputes the key, while the same column reuses the cached one.
    if (mSortKey.column != column)
        mSortKey = sortKeyOf(*this, column);
    return mSortKey;
}

void RETreeWidgetItem::setData(int column, int role, const QVariant& value) {
    // Any data change drops the cached key, so the next sort computes it again.
    mSortKey = SortKey();
    QTreeWidgetItem::setData(column, role, value);
}

// Record numbers sort in reverse, so that the header's first (descending) indicator shows them
// ascending; entries not yet saved count as 0.
bool RETreeWidgetItem::operator<(const QTreeWidgetItem& other) const {
    // Without a tree, the serial column (0) is compared.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const auto* row = dynamic_cast<const RETreeWidgetItem*>(&other);
    // Items of another type get a fresh key on every comparison.
    const SortKey otherKey = row ? row->sortKey(column) : sortKeyOf(other, column);
    const SortKey& key = sortKey(column);
    if (column == NumberColumn)
        return otherKey.number < key.number;
    return key.text < otherKey.text;
}

REditList::REditList(const RegistryList& list, QStringList& addedPaths, QStringList& removedPaths,
                     QWidget* parent)
    : QDialog(parent), mList(list), mAddedPaths(addedPaths), mRemovedPaths(removedPaths) {
    ui.setupUi(this);
    ui.checkBox->setChecked(true);
    ui.checkBox->hide();
    QList<QTreeWidgetItem*> rows;
    const QBrush stored(storedColour);
    for (auto record = list.mRecords.cbegin(); record != list.mRecords.cend(); ++record)
        if (!removedPaths.contains(record.key(), Qt::CaseInsensitive))
            rows << row(serialOf(record.value()), record.value(), record.key(), stored);
    const QBrush pending(pendingColour);
    for (const QString& path : addedPaths)
        rows << row(QString(), -1, path, pending);
    ui.twList->addTopLevelItems(rows);
    for (int column : {SerialColumn, NumberColumn, KeyColumn})
        ui.twList->resizeColumnToContents(column);
    ui.twList->setColumnWidth(ValueColumn, 700);
    // The indicator is moved first, so that enabling sorting sorts the rows once, by record
    // number, in the header's current order.
    ui.twList->header()->setSortIndicator(NumberColumn, ui.twList->header()->sortIndicatorOrder());
    ui.twList->setSortingEnabled(true);
    ui.twList->installEventFilter(this);
    connect(ui.twList, &QTreeWidget::itemSelectionChanged, this, &REditList::itemSelectionChanged);
    connect(ui.checkBox, &QCheckBox::stateChanged, this, &REditList::checkBoxStateChanged);
    ui.deleteButton->setEnabled(false);
    const ViewStore settings;
    // This is the constructor's own placement; edit() places and sizes the dialog again
    // afterwards.
    move(settings.value(QStringLiteral("pos_"), QPoint(200, 200)).toPoint());
    resize(settings.value(QStringLiteral("size_"), QSize(400, 400)).toSize());
}

void REditList::edit(const RegistryList& list, QStringList& addedPaths, QStringList& removedPaths,
                     QWidget* parent) {
    // The settings are read in a block of their own, so that store is gone before the dialog runs.
    REditList dialog(list, addedPaths, removedPaths, parent);
    {
        const ViewStore settings;
        moveToStoredPosition(settings, dialog, QStringLiteral("pos_"));
        dialog.resize(settings.value(QStringLiteral("size_"), QSize(800, 600)).toSize());
    }
    dialog.exec();
    ViewStore settings;
    // The place and size are saved however the dialog was closed.
    saveWindowGeometry(settings, dialog, QStringLiteral("pos_"), QStringLiteral("size_"));
}

QTreeWidgetItem* REditList::row(const QString& serial, long number, const QString& path,
                                const QBrush& background) const {
    auto* item = new RETreeWidgetItem(
        QStringList{serial} + RETreeWidgetItem::rowTexts(number, path), number);
    // The full path is kept here for deletion, because the columns show it split up.
    item->setData(NumberColumn, Qt::UserRole, path);
    // All four columns get the same background: green for stored records, red for pending ones.
    for (int column = 0; column < 4; ++column)
        item->setBackground(column, background);
    return item;
}

// The serial of the volume that holds the record's hive file; empty when the dump does not
// say.
QString REditList::serialOf(long number) const {
    // A record with no file of its own looks up file id 0. A missing file or volume gives an empty
    // serial.
    const auto file = mList.mFiles.constFind(mList.mRecordFiles.value(number, 0));
    if (file == mList.mFiles.constEnd())
        return QString();
    const auto volume = mList.mVolumes.constFind(file->volume);
    return volume == mList.mVolumes.constEnd() ? QString() : volume->serial;
}

void REditList::checkBoxStateChanged(int) {
    // Applies the filter again; the text is read from the field, so the argument plays no part.
    on_lineEdit_textChanged(QString());
}

// Nothing closes the dialog as accepted: Enter in the filter must not close it.
void REditList::accept() {}

void REditList::itemSelectionChanged() {
    ui.deleteButton->setEnabled(!ui.twList->selectedItems().isEmpty());
}

void REditList::on_lineEdit_textChanged(const QString&) {
    const QString mask = ui.lineEdit->text();
    for (int i = 0; i < ui.twList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui.twList->topLevelItem(i);
        // A row stays visible when the mask is empty or matches its key or its value name.
        row->setHidden(!mask.isEmpty() && !passesFilter(row->text(KeyColumn), mask) &&
                       !passesFilter(row->text(ValueColumn), mask));
    }
}

void REditList::on_pushButton_clicked() {
    // Clearing the field fires textChanged, which shows every row again.
    ui.lineEdit->clear();
}

void REditList::on_closeButton_clicked() {
    close();
}

void REditList::on_deleteButton_clicked() {
    removeItem();
}

void REditList::removeItem() {
    if (dialogs::plain(this, tr("Do you want to delete selected records?"),
                       QMessageBox::Yes | QMessageBox::Cancel,
                       QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // selectedItems() returns a copy, so deleting rows inside the loop leaves the iteration
    // intact.
    for (QTreeWidgetItem* selected : ui.twList->selectedItems()) {
        auto* row = static_cast<RETreeWidgetItem*>(selected);
        const QString path = row->data(NumberColumn, Qt::UserRole).toString();
        // A pending entry leaves the additions, and a stored record is queued for removal.
        if (row->number == -1)
            mAddedPaths.removeAll(path);
        else
            mRemovedPaths.append(path);
        delete row;
    }
}

bool REditList::eventFilter(QObject*, QEvent* event) {
    // The event always goes on to the tree, because the filter returns false whether or not the
    // handler acted.
    handleListDeletion(this, ui.twList, event, tr("Delete"), [this] { removeItem(); });
    return false;
}
