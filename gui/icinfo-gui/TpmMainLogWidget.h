// The main log's page: the log as a table, and below it the selected record field by field.
#ifndef ICINFO_GUI_TPM_MAIN_LOG_WIDGET_H
#define ICINFO_GUI_TPM_MAIN_LOG_WIDGET_H

#include "TpmLogReader.h"
#include "TpmWidget.h"

#include <QModelIndex>

#include <memory>

class QSplitter;
class TpmLogTreeModel;
class TpmMainLogRecordWidget;
class TpmMainLogTreeView;

class TpmMainLogWidget : public TpmWidget {
    Q_OBJECT
public:
    // The main log of total records (see TpmLogReader).
    explicit TpmMainLogWidget(int total, const LoaderTiming& timing = LoaderTiming());
    ~TpmMainLogWidget() override;

    QWidget* pageWidget() override { return this; }
    void refresh() override {}
    void print(QPrinter* printer) override;

    TpmLogTreeModel* model() const { return model_.get(); }
    TpmMainLogTreeView* view() const { return view_; }
    TpmMainLogRecordWidget* recordPane() const { return recordPane_; }
    QSplitter* splitter() const { return splitter_; }

private slots:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

private:
    QSplitter* splitter_;
    TpmMainLogRecordWidget* recordPane_;
    TpmMainLogTreeView* view_;
    std::unique_ptr<TpmLogTreeModel> model_;
};

#endif
