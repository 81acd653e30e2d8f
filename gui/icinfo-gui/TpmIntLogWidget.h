// The integrity log's page: the log as a two-column table.
#ifndef ICINFO_GUI_TPM_INT_LOG_WIDGET_H
#define ICINFO_GUI_TPM_INT_LOG_WIDGET_H

#include "TpmLogReader.h"
#include "TpmWidget.h"

#include <QModelIndex>

#include <memory>

class QTreeView;
class TpmLogTreeModel;

class TpmIntLogWidget : public TpmWidget {
    Q_OBJECT
public:
    // The integrity log of total records (see TpmLogReader).
    explicit TpmIntLogWidget(int total, const LoaderTiming& timing = LoaderTiming());
    ~TpmIntLogWidget() override;

    QWidget* pageWidget() override { return this; }
    void refresh() override {}
    void print(QPrinter* printer) override;

    TpmLogTreeModel* model() const { return model_.get(); }
    QTreeView* view() const { return view_; }

private slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

private:
    QTreeView* view_;
    std::unique_ptr<TpmLogTreeModel> model_;
};

#endif
