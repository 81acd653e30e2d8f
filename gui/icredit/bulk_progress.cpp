#include "bulk_progress.h"

#include <QCoreApplication>

BulkProgress::BulkProgress(QWidget* parent, int maximum) : dialog_(parent) {
    dialog_.setWindowTitle(QObject::tr("ZURUZ IC management tool for registry"));
    dialog_.setLabelText(QString());
    dialog_.setRange(0, maximum);
    dialog_.setModal(true);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.show();
    QCoreApplication::processEvents();
}

void BulkProgress::step() {
    if (closed_)
        return;
    dialog_.setValue(dialog_.value() + 1);
    QCoreApplication::processEvents();
}

void BulkProgress::close() {
    closed_ = true;
    dialog_.close();
}
