// The report of the attached AUM's check, as read-only text.
#ifndef ICINFO_GUI_TPM_KEY_INFO_WIDGET_H
#define ICINFO_GUI_TPM_KEY_INFO_WIDGET_H

#include "TpmWidget.h"
#include "device_records.h"

#include <atomic>

class QLabel;
class QTextEdit;

class TpmKeyInfoWidget : public TpmWidget {
    Q_OBJECT
public:
    // Shows the report read for it (its error in a box, and then nothing).
    explicit TpmKeyInfoWidget(const KeyInfo& record);
    ~TpmKeyInfoWidget() override;

    // Runs the check, once more when it fails; a set cancel ends it early.
    static KeyInfo read(const std::atomic<bool>* cancel = nullptr);

    QWidget* pageWidget() override { return this; }
    // Runs the check again and shows the new report.
    void refresh() override;
    void print(QPrinter* printer) override;
    // The print document of the record the page holds.
    QString document() const;

    QTextEdit* textView() const { return text_; }

private:
    void createLayout();

    KeyInfo record_;
    QLabel* label_;
    QTextEdit* text_;
};

#endif
