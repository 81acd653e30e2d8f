#include "registry_record_item.h"

#include <QCollator>
#include <QHeaderView>
#include <QObject>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

const int nameColumn = 1;

// The order of value names: the collation of the user's language, as
// QString::localeAwareCompare orders, from one collator instead of one looked up a comparison.
int compareNames(const QString& one, const QString& other) {
    static const QCollator collator;
    return collator.compare(one, other);
}

// The values' names in the pane's ascending order: for each value its rank in that order,
// equal names sharing one, and the values' positions sorted by rank, equal names in the
// registry's order.
struct NameOrder {
    explicit NameOrder(const std::vector<const QString*>& names)
        : ranks(names.size()), positions(names.size()) {
        std::iota(positions.begin(), positions.end(), 0);
        std::stable_sort(positions.begin(), positions.end(), [&names](int one, int other) {
            return compareNames(*names[one], *names[other]) < 0;
        });
        for (size_t i = 0; i < positions.size(); ++i) {
            const bool equal =
                i > 0 && compareNames(*names[positions[i - 1]], *names[positions[i]]) == 0;
            ranks[positions[i]] = equal ? ranks[positions[i - 1]] : static_cast<int>(i);
        }
    }
    std::vector<int> ranks;
    std::vector<int> positions;
};

// A row of the values pane. Sorted by name, it compares the rank its name was given among the
// names of its key: the pane sorts a key's thousands of values on every refill, and a rank is
// compared at the cost of two numbers. The ranks of one refill agree with the names' order,
// so a row renamed since, which compares its name, sorts consistently among them. The text of
// the value's data is made when it is first asked for: a key of thousands of values shows a
// screenful of them.
class ValueRow : public QTreeWidgetItem {
public:
    // texts: the state, the name and the type.
    ValueRow(const QStringList& texts, const RegistryValue& value, int rank)
        : QTreeWidgetItem(texts, rowType), value_(value), rank_(rank) {}

    // A text set on the row's data column is the row's own.
    QVariant data(int column, int role) const override {
        const QVariant own = QTreeWidgetItem::data(column, role);
        if (column != dataColumn || own.isValid() ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return own;
        if (!dataText_)
            dataText_ = value_.toString();
        return *dataText_;
    }

    void setData(int column, int role, const QVariant& value) override {
        QTreeWidgetItem::setData(column, role, value);
        if (column == nameColumn)
            rank_ = unranked;
    }

    bool operator<(const QTreeWidgetItem& other) const override {
        if (other.type() != rowType || !treeWidget() || treeWidget()->sortColumn() != nameColumn)
            return QTreeWidgetItem::operator<(other);
        const auto& row = static_cast<const ValueRow&>(other);
        if (rank_ != unranked && row.rank_ != unranked)
            return rank_ < row.rank_;
        return compareNames(text(nameColumn), row.text(nameColumn)) < 0;
    }

private:
    static const int rowType = QTreeWidgetItem::UserType + 1;
    static const int unranked = -1;
    static const int dataColumn = 3;
    RegistryValue value_;
    mutable std::optional<QString> dataText_;
    int rank_;
};

} // namespace

RegistryRecordItem::RegistryRecordItem(QTreeWidgetItem* parent, const QString& name)
    : QTreeWidgetItem(parent, QStringList(name)) {}

RegistryRecordItem::RegistryRecordItem(QTreeWidget* tree, const QString& name)
    : QTreeWidgetItem(tree, QStringList(name)) {}

void RegistryRecordItem::showValues(
    QTreeWidget* pane, const std::function<const State&(const QString& name)>& stateOf) const {
    pane->clear();
    const QString unnamed = QObject::tr("Default");
    const State none;
    // The names as the rows show them, side by side for the sort's many comparisons.
    std::vector<const QString*> names;
    names.reserve(mValues.size());
    for (const auto& value : mValues)
        names.push_back(value.name.isEmpty() ? &unnamed : &value.name);
    const NameOrder order(names);
    // Rows that enter a pane sorted by name in its order leave its own sort the least to do.
    const QHeaderView* header = pane->header();
    const bool inOrder = header->sortIndicatorSection() == nameColumn &&
                         header->sortIndicatorOrder() == Qt::AscendingOrder;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<int>(mValues.size()));
    // One list of texts serves every row: each row copies what it shows.
    QStringList texts{QString(), QString(), QString()};
    for (size_t i = 0; i < mValues.size(); ++i) {
        const int at = inOrder ? order.positions[i] : static_cast<int>(i);
        const RegistryValue& value = mValues[at];
        // The unnamed value's row has no state.
        const bool named = !value.name.isEmpty();
        const State& state = named ? stateOf(value.name) : none;
        texts[0] = state.text;
        texts[1] = *names[at];
        texts[2] = value.typeName();
        auto* row = new ValueRow(texts, value, order.ranks[at]);
        if (named)
            row->setIcon(0, state.icon);
        rows << row;
    }
    pane->addTopLevelItems(rows);
}
