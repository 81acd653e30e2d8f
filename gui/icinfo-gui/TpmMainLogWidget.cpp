#include "TpmMainLogWidget.h"

#include "TpmLogTreeModel.h"
#include "TpmMainLogRecordWidget.h"
#include "TpmMainLogTreeView.h"
#include "device_loaders.h"
#include "view_settings.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString columnsPrefix = QStringLiteral("_mainLogTree");
const QString splitterKey = QStringLiteral("_recordSplitter");
const int columns = 10;

} // namespace

TpmMainLogWidget::TpmMainLogWidget(int total, const LoaderTiming& timing)
    : splitter_(new QSplitter(Qt::Vertical, this)),
      recordPane_(new TpmMainLogRecordWidget(splitter_)), view_(new TpmMainLogTreeView(splitter_)),
      model_(std::make_unique<TpmLogTreeModel>(MainLog, total, nullptr, timing)) {
    recordPane_->clear();
    connect(view_, &TpmMainLogTreeView::currentIndexChanged, this,
            &TpmMainLogWidget::currentChanged);
    connect(model_.get(), &TpmLogTreeModel::dataChanged, this, &TpmMainLogWidget::dataChanged);
    view_->setModel(model_.get());
    view_->setRootIsDecorated(false);
    // Every row is one line of text: the view need not measure each row again as its record
    // arrives.
    view_->setUniformRowHeights(true);
    splitter_->addWidget(view_);
    splitter_->addWidget(recordPane_);
    splitter_->setStretchFactor(0, 10);
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_);
    restoreColumnWidths(view_, columnsPrefix, columns);
    restoreSplitterState(splitter_, splitterKey);
}

TpmMainLogWidget::~TpmMainLogWidget() {
    saveColumnWidths(view_, columnsPrefix, columns);
    saveSplitterState(splitter_, splitterKey);
    // The view goes with the page's children, after the model it shows.
    view_->setModel(nullptr);
}

void TpmMainLogWidget::print(QPrinter* printer) {
    model_->print(printer);
}

void TpmMainLogWidget::currentChanged(const QModelIndex& current, const QModelIndex&) {
    if (!current.isValid()) {
        recordPane_->clear();
        return;
    }
    view_->scrollTo(current);
    recordPane_->setRecord(model_->reader()->record(current.row()));
}

// The columns without a stored width fit the first real records, not "Loading data...".
void TpmMainLogWidget::dataChanged(const QModelIndex& topLeft, const QModelIndex&) {
    if (!topLeft.isValid() || topLeft.row() != 0)
        return;
    disconnect(model_.get(), &TpmLogTreeModel::dataChanged, this, &TpmMainLogWidget::dataChanged);
    restoreColumnWidths(view_, columnsPrefix, columns);
}
