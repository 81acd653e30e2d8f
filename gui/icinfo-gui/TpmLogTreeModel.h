// A log as a flat table for the log views: a row per record, a column per field of the log's
// output. Records are read through the model's own reader when a view paints them.
#ifndef ICINFO_GUI_TPM_LOG_TREE_MODEL_H
#define ICINFO_GUI_TPM_LOG_TREE_MODEL_H

#include "TpmLogReader.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>
#include <vector>

class QPrinter;

// A record's place in the model: its row under the root, which owns every record item.
class LogTreeItem {
public:
    LogTreeItem(int row, LogTreeItem* parent) : row_(row), parent_(parent) {}

    LogTreeItem* child(int i) const;
    int childCount() const { return static_cast<int>(children_.size()); }
    void appendChild(std::unique_ptr<LogTreeItem> child) { children_.push_back(std::move(child)); }
    LogTreeItem* parent() const { return parent_; }
    int row() const { return row_; }

private:
    int row_;
    LogTreeItem* parent_;
    std::vector<std::unique_ptr<LogTreeItem>> children_;
};

class TpmLogTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // A log of total records (see TpmLogReader).
    TpmLogTreeModel(int logType, int total, QObject* parent = nullptr,
                    const LoaderTiming& timing = LoaderTiming());
    ~TpmLogTreeModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TpmLogReader* reader() const { return reader_.get(); }
    void print(QPrinter* printer);

    // The column titles of a log type, translated.
    static QStringList headerLabels(int logType);

public slots:
    void dataChanged1(int row);

private:
    // The fields of a record's line. A view asks for a row's cells one after the other, so the
    // line last split is kept with its fields.
    const QStringList& fieldsOf(const QString& line) const;

    std::unique_ptr<LogTreeItem> root_;
    std::unique_ptr<TpmLogReader> reader_;
    QStringList headerLabels_;
    int logType_;
    mutable QString splitLine_;
    mutable QStringList splitFields_;
};

#endif
