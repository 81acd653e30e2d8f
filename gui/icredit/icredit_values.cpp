// The values pane: the values of the key that is current in the key tree.
#include "icredit.h"

#include "hive_mount.h"
#include "registry_reading.h"
#include "registry_record_item.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <optional>

// What the values pane's marks are formed from: the current key, the listed paths and the
// pending lists. The copies share their data with the window's own lists, so that telling
// whether one of them changed costs nothing: a change of a list ends the sharing.
class icredit::MarkSources {
public:
    // No marks formed: a refresh may change anything.
    MarkSources() = default;
    explicit MarkSources(const icredit& window)
        : keyPath(itemPath(window.ui.treeWidget->currentItem())), marked(window.marks()),
          records_(window.mRegistryList.mRecords), added_(window.mAddedPaths),
          removed_(window.mRemovedPaths) {}

    // Whether marks formed now would be these.
    bool unchangedIn(const icredit& window) const {
        return marked && records_.isSharedWith(window.mRegistryList.mRecords) &&
               added_.isSharedWith(window.mAddedPaths) &&
               removed_.isSharedWith(window.mRemovedPaths) &&
               keyPath == itemPath(window.ui.treeWidget->currentItem());
    }

    QString keyPath;
    std::optional<Marks> marked;

private:
    decltype(RegistryList::mRecords) records_;
    QStringList added_;
    QStringList removed_;
};

void icredit::readValues(QTreeWidgetItem* item) {
    fillValues(item);
}

icredit::MarkSources icredit::fillValues(QTreeWidgetItem* treeItem) {
    auto* item = dynamic_cast<RegistryRecordItem*>(treeItem);
    if (!item)
        return MarkSources();
    std::unique_ptr<HiveMount> mount = mountFor(item);
    if (mount && !mount->isMounted()) {
        errors() << mount->message();
        return MarkSources();
    }
    const RegistryLocation where = splitLocation(registryLocation(item));
    if (!where.root)
        return MarkSources();
    QTreeWidget* pane = ui.treeWidget_2;
    pane->clear();
    item->mValues.clear();
    {
        OpenRegistryKey key(where, registryAccess(windowsVersion()));
        if (key.isOpen())
            item->mValues = key.values();
    }
    mount.reset();
    item->mValuesRead = true;
    pane->setSortingEnabled(false);
    // Without a current key there are no marks, and no rows.
    if (!ui.treeWidget->currentItem()) {
        pane->setSortingEnabled(true);
        return MarkSources();
    }
    // Each row is marked before it enters the pane: the pane is sorted once, with every row
    // finished, and the marks need no refresh afterwards.
    const MarkSources sources(*this);
    const ValueStates states;
    const PathLookup::Key valuesPath(sources.keyPath + QChar(0));
    item->showValues(pane, [&](const QString& name) -> const RegistryRecordItem::State& {
        return states.of(valuesPath, name, *sources.marked);
    });
    pane->setSortingEnabled(true);
    updateStatusBar();
    focusChanged();
    if (mFitValueColumns && pane->topLevelItemCount() > 0)
        fitValueColumns();
    return sources;
}

void icredit::updateMarksSince(const MarkSources& formed) {
    if (!formed.unchangedIn(*this) || !ui.treeWidget_2->isSortingEnabled()) {
        updateMarks();
        return;
    }
    // The rows show these marks already, in their sorted order.
    updateStatusBar();
    focusChanged();
}

void icredit::actionReload() {
    auto* item = dynamic_cast<RegistryRecordItem*>(ui.treeWidget->currentItem());
    if (!item)
        return;
    item->mValuesRead = false;
    const MarkSources formed = fillValues(item);
    updateStatusBar();
    updateMarksSince(formed);
}

void icredit::on_treeWidget_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (!current)
        return;
    const MarkSources formed = fillValues(current);
    if (current->childCount() == 0) {
        // The marks of the values serve the subkeys too: nothing ran in between.
        if (formed.marked)
            readKeys(current, registryLocation(current), *formed.marked);
        else
            readKeys(current, registryLocation(current));
    }
    updateStatusBar();
    updateMarksSince(formed);
}

namespace {

const int rowsFittedUnseen = 100;

} // namespace

// The state column takes the widest state with its icon, whatever the first values were.
void icredit::fitValueColumns() {
    QTreeWidget* pane = ui.treeWidget_2;
    // The rows in view are measured, not a thousand of a key's thousands of values: the widths
    // fit what the administrator sees; before the window is shown, the first rows.
    const int precision = pane->header()->resizeContentsPrecision();
    pane->header()->setResizeContentsPrecision(pane->isVisible() ? 0 : rowsFittedUnseen);
    for (int i = 0; i < pane->columnCount(); ++i)
        pane->resizeColumnToContents(i);
    pane->header()->setResizeContentsPrecision(precision);
    const int widestState = pane->fontMetrics().horizontalAdvance(tr("uncontrolled") + '*') +
                            pane->iconSize().width() +
                            2 * pane->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    pane->setColumnWidth(0, std::max(pane->columnWidth(0), widestState));
    mFitValueColumns = false;
}
