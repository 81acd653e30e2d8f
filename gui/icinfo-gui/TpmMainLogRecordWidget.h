// The pane below the main log's table: the selected record field by field.
#ifndef ICINFO_GUI_TPM_MAIN_LOG_RECORD_WIDGET_H
#define ICINFO_GUI_TPM_MAIN_LOG_RECORD_WIDGET_H

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLayout;
class QLineEdit;
class QTextEdit;

class TpmMainLogRecordWidget : public QWidget {
    Q_OBJECT
public:
    explicit TpmMainLogRecordWidget(QWidget* parent = nullptr);

    // Shows a record's line; nothing (a record not loaded) keeps what the pane shows.
    void setRecord(const std::optional<QString>& line);
    void clear();

private:
    // A widget in the row that holds a label and its field side by side.
    QBoxLayout* pairIn(QLayout* row);
    // A labelled read-only field in the row, at least as wide as longest when it is given.
    QLineEdit* addField(QBoxLayout* row, const QString& label, const QString& longest = QString());
    static void setupLineEdit(QLineEdit* edit);

    // Record number, session ID, date, time, AUM ID, last, first and father's name, login.
    QLineEdit* fields_[9];
    QTextEdit* message_;
};

#endif
