/*
 * Builds a pane of nine read-only labelled fields and a message box, and fills them from a log
 * record's CSV line. The first four fields share a wrapping row, with each label and its field
 * kept together in their own widget so that a wrap never splits them. The other five fields get a
 * row each.
 */
#include "TpmMainLogRecordWidget.h"

#include "console_tool.h"
#include "log_message_text.h"
#include "wrapping_row_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

TpmMainLogRecordWidget::TpmMainLogRecordWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Four short fields share a row, which wraps on a narrow page: the date and the time keep
    // room for their whole form, so that a narrow page does not cut a date to its last digits.
    auto* first = new WrappingRowLayout;
    fields_[0] = addField(pairIn(first), tr("Record number"));
    fields_[1] = addField(pairIn(first), tr("Session ID"));
    fields_[2] = addField(pairIn(first), tr("Record Date"), QStringLiteral("00/00/0000"));
    fields_[3] = addField(pairIn(first), tr("Record Time"), QStringLiteral("00:00"));
    layout->addLayout(first);
    const QString rowLabels[] = {tr("AUM ID"), tr("Last name"), tr("First name"),
                                 tr("Fathers name"), tr("Login")};
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        // fields_ 4 to 8 follow the order of the main log's columns after the time.
        fields_[4 + i] = addField(row, rowLabels[i]);
        layout->addLayout(row);
    }
    layout->addWidget(new QLabel(tr("Message") + QLatin1Char(':'), this));
    message_ = new QTextEdit(this);
    layout->addWidget(message_);
}

QBoxLayout* TpmMainLogRecordWidget::pairIn(QLayout* row) {
    auto* pair = new QWidget(this);
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pair);
    return layout;
}

QLineEdit* TpmMainLogRecordWidget::addField(QBoxLayout* row, const QString& label,
                                            const QString& longest) {
    row->addWidget(new QLabel(label + QLatin1Char(':'), this));
    auto* edit = new QLineEdit(this);
    setupLineEdit(edit);
    if (!longest.isEmpty())
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(longest + QLatin1Char('0')));
    row->addWidget(edit);
    return edit;
}

void TpmMainLogRecordWidget::setupLineEdit(QLineEdit* edit) {
    edit->setFrame(false);
    edit->unsetCursor();
    edit->setReadOnly(true);
    const QLabel label;
    // A field takes the window colour of a plain label, so it reads as text rather than as an
    // input box.
    edit->setStyleSheet(QStringLiteral("QLineEdit{ background: %1 }")
                            .arg(label.palette().color(QPalette::Window).name()));
}

void TpmMainLogRecordWidget::setRecord(const std::optional<QString>& line) {
    if (!line)
        return;
    const QStringList fields = viewer::splitCsvLine(*line);
    // A short line leaves the missing fields empty, since value gives an empty string past the
    // end. Field 9 is the message.
    for (int i = 0; i < 9; ++i)
        fields_[i]->setText(fields.value(i));
    message_->setPlainText(withoutRecordNumber(fields.value(9)));
}

void TpmMainLogRecordWidget::clear() {
    for (QLineEdit* field : fields_)
        field->clear();
    message_->clear();
}
