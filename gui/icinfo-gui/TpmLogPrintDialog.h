// Asks which records of a log to print.
#ifndef ICINFO_GUI_TPM_LOG_PRINT_DIALOG_H
#define ICINFO_GUI_TPM_LOG_PRINT_DIALOG_H

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

class TpmLogPrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit TpmLogPrintDialog(QWidget* parent = nullptr);

    QCheckBox* printAll() const { return printAll_; }
    QSpinBox* from() const { return from_; }
    QSpinBox* to() const { return to_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Whether the range was accepted with Ok; read after the dialog has closed.
    bool accepted() const { return accepted_; }

private slots:
    void okClicked();
    void cancelClicked();
    void printAllClicked(int state);

private:
    QCheckBox* printAll_;
    QSpinBox* from_;
    QSpinBox* to_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool accepted_ = false;
};

#endif
