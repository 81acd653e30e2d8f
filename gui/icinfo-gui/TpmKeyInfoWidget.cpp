/*
 * Shows the key check's report as read-only text, or only its load error. read runs the check and
 * gives back a record; the constructor and refresh lay the page out from the record; document and
 * print render the same record.
 */
#include "TpmKeyInfoWidget.h"

#include "LogTableHtml.h"
#include "PropertyPageHtml.h"
#include "device_loaders.h"
#include "property_table.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

TpmKeyInfoWidget::TpmKeyInfoWidget(const KeyInfo& record)
    : record_(record), label_(new QLabel(tr("Data") + QLatin1Char(':'), this)),
      text_(new QTextEdit(this)) {
    text_->setReadOnly(true);
    createLayout();
}

TpmKeyInfoWidget::~TpmKeyInfoWidget() = default;

// A first run that reports an error (a non-empty error) is run once more, and the second result is
// returned whatever it holds.
KeyInfo TpmKeyInfoWidget::read(const std::atomic<bool>* cancel) {
    std::unique_ptr<KeyInfo> record = loadKeyInfo(cancel);
    if (!record->error.isEmpty())
        record = loadKeyInfo(cancel);
    return *record;
}

void TpmKeyInfoWidget::createLayout() {
    // Deleting the old layout lets refresh build a new one; the label and text edit survive
    // because they are children of the widget, not of the layout.
    delete layout();
    if (!record_.error.isEmpty()) {
        showLoadError(this, record_.error);
        label_->hide();
        text_->hide();
        return;
    }
    auto* box = new QVBoxLayout(this);
    box->addWidget(label_);
    text_->setText(record_.text);
    box->addWidget(text_);
    box->addStretch();
    box->addStretch();
    label_->show();
    text_->show();
}

void TpmKeyInfoWidget::refresh() {
    record_ = read();
    createLayout();
}

QString TpmKeyInfoWidget::document() const {
    return PropertyPageHtml::keyInfoDocument(tr("Key info"), record_.text);
}

void TpmKeyInfoWidget::print(QPrinter* printer) {
    printDocument(document(), printer);
}
