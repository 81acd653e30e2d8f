#include "registry_record_item.h"

#include <QObject>
#include <QTreeWidget>

namespace {

// A row of the values pane. Sorted by name, it compares its name as any row compares its
// text, without the two variants per comparison: the pane sorts a key's thousands of values
// on every refill.
class ValueRow : public QTreeWidgetItem {
public:
    explicit ValueRow(const QStringList& texts) : QTreeWidgetItem(texts), name_(text(nameColumn)) {}

    void setData(int column, int role, const QVariant& value) override {
        QTreeWidgetItem::setData(column, role, value);
        if (column == nameColumn)
            name_ = text(nameColumn);
    }

    bool operator<(const QTreeWidgetItem& other) const override {
        const auto* row = dynamic_cast<const ValueRow*>(&other);
        if (row && treeWidget() && treeWidget()->sortColumn() == nameColumn)
            return name_.localeAwareCompare(row->name_) < 0;
        return QTreeWidgetItem::operator<(other);
    }

private:
    static const int nameColumn = 1;
    QString name_;
};

} // namespace

RegistryRecordItem::RegistryRecordItem(QTreeWidgetItem* parent, const QString& name)
    : QTreeWidgetItem(parent, QStringList(name)) {}

RegistryRecordItem::RegistryRecordItem(QTreeWidget* tree, const QString& name)
    : QTreeWidgetItem(tree, QStringList(name)) {}

void RegistryRecordItem::showValues(QTreeWidget* pane,
                                    const std::function<void(QTreeWidgetItem*)>& mark) const {
    pane->clear();
    const QString no = QObject::tr("no");
    const QString unnamed = QObject::tr("Default");
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<int>(mValues.size()));
    for (const auto& value : mValues) {
        // The unnamed value's row has no state.
        const bool named = !value->name.isEmpty();
        auto* row = new ValueRow(QStringList{named ? no : QString(), named ? value->name : unnamed,
                                             value->typeName(), value->toString()});
        mark(row);
        rows << row;
    }
    pane->addTopLevelItems(rows);
}
