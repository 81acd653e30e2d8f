/*
 * Presents a TpmLogReader's records as a flat item model. The constructor builds one LogTreeItem
 * per record under root_, index hands out those items, and data asks the reader for the line,
 * splits it into fields and returns one field per column. The reader's per-record signal becomes a
 * row dataChanged, and its emptying becomes a model reset; after the reset rowCount is 0, though
 * the items remain.
 */
#include "TpmLogTreeModel.h"

#include "console_tool.h"
#include "device_loaders.h"
#include "log_message_text.h"

LogTreeItem* LogTreeItem::child(int i) const {
    // A row out of range gives null, which index turns into an invalid index.
    return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)].get() : nullptr;
}

TpmLogTreeModel::TpmLogTreeModel(int logType, int total, QObject* parent,
                                 const LoaderTiming& timing)
    : QAbstractItemModel(parent), headerLabels_(headerLabels(logType)), logType_(logType) {
    reader_ = std::make_unique<TpmLogReader>(logType, total, timing);
    connect(reader_.get(), &TpmLogReader::dataChanged, this, &TpmLogTreeModel::dataChanged1);
    // After a failed page the log has no rows any more: views must stop asking for them.
    connect(reader_.get(), &TpmLogReader::aboutToBeEmptied, this,
            &TpmLogTreeModel::beginResetModel);
    connect(reader_.get(), &TpmLogReader::emptied, this, &TpmLogTreeModel::endResetModel);
    root_ = std::make_unique<LogTreeItem>(0, nullptr);
    // Items are made for the count at construction. A later drop to 0 leaves them in place, but
    // rowCount and hasIndex stop any access to them.
    for (int row = 0; row < reader_->total(); ++row)
        root_->appendChild(std::make_unique<LogTreeItem>(row, root_.get()));
}

TpmLogTreeModel::~TpmLogTreeModel() = default;

QStringList TpmLogTreeModel::headerLabels(int logType) {
    if (logType == MainLog)
        return {tr("Record number"), tr("Session ID"),  tr("Record Date"), tr("Record Time"),
                tr("AUM ID"),        tr("Last name"),   tr("First name"),  tr("Fathers name"),
                tr("Login"),         tr("Message text")};
    // Any other type, such as the integrity log, gets two columns.
    return {tr("Record number"), tr("Message text")};
}

QModelIndex TpmLogTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const LogTreeItem* parentItem =
        parent.isValid() ? static_cast<LogTreeItem*>(parent.internalPointer()) : root_.get();
    LogTreeItem* item = parentItem->child(row);
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex TpmLogTreeModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int TpmLogTreeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : reader_->total();
}

int TpmLogTreeModel::columnCount(const QModelIndex&) const {
    return headerLabels_.size();
}

QVariant TpmLogTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const auto* item = static_cast<LogTreeItem*>(index.internalPointer());
    // Asking for a missing record queues its page, so painting a row is what starts its load.
    // Until the record arrives, only column 0 shows a placeholder.
    const std::optional<QString> line = reader_->record(item->row());
    const int column = index.column();
    if (!line)
        return column == 0 ? QVariant(tr("Loading data...")) : QVariant();
    const QStringList& fields = fieldsOf(*line);
    if (column >= headerLabels_.size() || column >= fields.size())
        return QVariant();
    // The main log's message column has its record number removed and is trimmed.
    if (logType_ == MainLog && column == 9)
        return withoutRecordNumber(fields.at(column)).trimmed();
    return fields.at(column);
}

const QStringList& TpmLogTreeModel::fieldsOf(const QString& line) const {
    // The cache is keyed on the line text, so the ten cells of a main log row split the line only
    // once.
    if (splitFields_.isEmpty() || line != splitLine_) {
        splitLine_ = line;
        splitFields_ = viewer::splitCsvLine(line);
    }
    return splitFields_;
}

QVariant TpmLogTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section >= 0 && section < headerLabels_.size() && orientation == Qt::Horizontal &&
        role == Qt::DisplayRole)
        return headerLabels_.at(section);
    return QVariant();
}

Qt::ItemFlags TpmLogTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TpmLogTreeModel::dataChanged1(int row) {
    // Stored records may arrive after the log was emptied; with rowCount at 0 they are ignored.
    if (row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TpmLogTreeModel::print(QPrinter* printer) {
    reader_->print(printer);
}
