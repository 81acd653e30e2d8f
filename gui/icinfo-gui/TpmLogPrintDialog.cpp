/*
 * Asks for a range of records to print: two spin boxes for the first and last record, or a check
 * box for all of them. Ok and Cancel set accepted_ and close the dialog, so the caller reads
 * accepted() after it closes rather than the dialog's result code.
 */
#include "TpmLogPrintDialog.h"

#include "dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TpmLogPrintDialog::TpmLogPrintDialog(QWidget* parent)
    : QDialog(parent), printAll_(new QCheckBox(tr("Print all records"), this)),
      from_(new QSpinBox(this)), to_(new QSpinBox(this)), ok_(new QPushButton(tr("Ok"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("ZURUZ service information"));
    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(tr("Print from:"), this));
    range->addWidget(from_);
    range->addWidget(new QLabel(tr("to:"), this));
    range->addWidget(to_);
    layout->addLayout(range);
    layout->addWidget(printAll_);
    connect(printAll_, &QCheckBox::stateChanged, this, &TpmLogPrintDialog::printAllClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    connect(ok_, &QPushButton::clicked, this, &TpmLogPrintDialog::okClicked);
    buttons->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &TpmLogPrintDialog::cancelClicked);
    layout->addLayout(buttons);
}

void TpmLogPrintDialog::okClicked() {
    // A range whose end is below its start is refused with a message, and the dialog stays open,
    // unless all records are asked for. A range from 5 to 5 passes.
    if (to_->value() >= from_->value() || printAll_->isChecked()) {
        accepted_ = true;
        close();
        return;
    }
    dialogs::critical(this, tr("ZURUZ service information"), tr("Invalid diapazon"),
                      QMessageBox::Ok);
}

void TpmLogPrintDialog::cancelClicked() {
    accepted_ = false;
    close();
}

// Checking the box sets the range to the spin boxes' whole span, so from and to still hold what is
// printed. Unchecking leaves that span for the user to narrow.
void TpmLogPrintDialog::printAllClicked(int state) {
    from_->setEnabled(state == Qt::Unchecked);
    to_->setEnabled(state == Qt::Unchecked);
    if (state == Qt::Checked) {
        from_->setValue(from_->minimum());
        to_->setValue(to_->maximum());
    }
}
