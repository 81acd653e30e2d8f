/*
 * Shows the integrity log through a TpmLogTreeModel that the page owns, in a flat two-column view
 * whose column widths are stored under one settings prefix.
 */
#include "TpmIntLogWidget.h"

#include "TpmLogTreeModel.h"
#include "device_loaders.h"
#include "view_settings.h"

#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString columnsPrefix = QStringLiteral("_logTree");
const int columns = 2;

} // namespace

TpmIntLogWidget::TpmIntLogWidget(int total, const LoaderTiming& timing)
    : view_(new QTreeView(this)),
      model_(std::make_unique<TpmLogTreeModel>(IntegrityLog, total, nullptr, timing)) {
    connect(model_.get(), &TpmLogTreeModel::dataChanged, this, &TpmIntLogWidget::dataChanged);
    view_->setModel(model_.get());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    view_->setRootIsDecorated(false);
    // Every row is one line of text: the view need not measure each row again as its record
    // arrives.
    view_->setUniformRowHeights(true);
    restoreColumnWidths(view_, columnsPrefix, columns);
}

TpmIntLogWidget::~TpmIntLogWidget() {
    saveColumnWidths(view_, columnsPrefix, columns);
    // The view lets go of the model here, because model_ destroys the model after this body while
    // the view, a child, is destroyed later by the base class.
    view_->setModel(nullptr);
}

void TpmIntLogWidget::print(QPrinter* printer) {
    model_->print(printer);
}

void TpmIntLogWidget::dataChanged(const QModelIndex& topLeft, const QModelIndex&) {
    // Only a change starting at row zero counts. On it the widths are restored once more and the
    // handler disconnects itself, so later records leave the widths as the user sets them.
    if (!topLeft.isValid() || topLeft.row() != 0)
        return;
    disconnect(model_.get(), &TpmLogTreeModel::dataChanged, this, &TpmIntLogWidget::dataChanged);
    restoreColumnWidths(view_, columnsPrefix, columns);
}
