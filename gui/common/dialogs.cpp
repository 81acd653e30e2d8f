/*
 * Every dialog function first looks at the module-wide answerer and hands it the request; only
 * without one does it open the Qt window. The four file functions share files(), which repeats the
 * dialog until nothing chosen lies outside the PC's drives; the three single-result ones keep the
 * first path. Progress chooses its path at construction. Without an answerer it owns a
 * QProgressDialog; with one it reports each value to the answerer and records a false reply as a
 * cancel. Its value_, canceled_ and closed_ decide what later calls still do.
 */
#include "dialogs.h"

#include "files_list_dialog.h"
#include "host_file.h"
#include "pc_file_dialog.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QProgressDialog>

#include <cstdint>

namespace dialogs {
namespace {

// Null by default; setAnswerer replaces it, and this code never deletes it.
Answerer* current = nullptr;

// A choice outside the PC's drives is refused with a box that says so, and the dialog opens
// again, so that it never reads as a cancel.
QStringList files(QWidget* parent, const FileRequest& request) {
    // Each turn asks again, either the answerer or the window. A cancel, with both lists empty,
    // leaves the loop with an empty list.
    for (;;) {
        const FileChoice chosen =
            current ? current->files(request) : runPcFileDialog(parent, request);
        if (chosen.outside.isEmpty())
            return chosen.files;
        // Only the first path outside the drives is named; the drive roots are joined with spaces.
        warning(parent, request.caption,
                QCoreApplication::translate("dialogs",
                                            "\"%1\" is not on a drive of this computer. Choose a "
                                            "place on one of its drives: %2")
                    .arg(chosen.outside.first(), pcDriveRoots().join(QStringLiteral(" "))));
    }
}

QString oneFile(QWidget* parent, const FileRequest& request) {
    const QStringList chosen = files(parent, request);
    // An empty list, a cancel, becomes an empty QString.
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

void setAnswerer(Answerer* answerer) {
    current = answerer;
}

QMessageBox::StandardButton message(QWidget* parent, const MessageRequest& request) {
    if (current)
        return current->message(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    box.setInformativeText(request.informativeText);
    box.setDefaultButton(request.defaultButton);
    // exec runs the box modally, and its int result is cast back to the button pressed.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    return message(parent, {QMessageBox::Information, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    return message(parent, {QMessageBox::Warning, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
    return message(parent, {QMessageBox::Critical, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
    return message(parent, {QMessageBox::Question, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton plain(QWidget* parent, const QString& text,
                                  QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton) {
    return message(parent, {QMessageBox::NoIcon, QString(), text, buttons, defaultButton});
}

void about(QWidget* parent, const QString& title, const QString& text) {
    if (current)
        current->message(
            {QMessageBox::NoIcon, title, text, QMessageBox::Ok, QMessageBox::NoButton});
    else
        QMessageBox::about(parent, title, text);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter) {
    return oneFile(parent, {FileKind::Open, caption, directory, filter});
}

QStringList openFileNames(QWidget* parent, const QString& caption, const QString& directory,
                          const QString& filter) {
    return files(parent, {FileKind::OpenMany, caption, directory, filter});
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter) {
    return oneFile(parent, {FileKind::Save, caption, directory, filter});
}

QString existingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
    return oneFile(parent, {FileKind::Directory, caption, directory, QString()});
}

QString text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
             const QString& text, bool* ok) {
    if (current) {
        const std::optional<QString> answer = current->text({title, label, echo, text});
        // ok is true whenever a text came back, an empty one included.
        if (ok)
            *ok = answer.has_value();
        return answer.value_or(QString());
    }
    return QInputDialog::getText(parent, title, label, echo, text, ok);
}

void filesList(QWidget* parent, const FilesListRequest& request) {
    if (current) {
        current->filesList(request);
        return;
    }
    FilesListDialog dialog(request, parent);
    // The box's result is not used; it only shows the entries until closed.
    dialog.exec();
}

Progress::Progress(QWidget* parent, const ProgressRequest& request) : request_(request) {
    if (current) {
        // With an answerer, dialog_ stays null, and each later call tests it to take the
        // answerer's path.
        current->progressOpened(request_);
        return;
    }
    dialog_ = std::make_unique<QProgressDialog>(parent);
    dialog_->setWindowTitle(request_.title);
    dialog_->setLabelText(request_.label);
    if (!request_.cancelText.isEmpty())
        dialog_->setCancelButtonText(request_.cancelText);
    dialog_->setRange(0, request_.maximum);
    dialog_->setWindowModality(Qt::WindowModal);
    // It stays until closed, also at its maximum: the caller may still have work after the count.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(request_.showAfter);
    dialog_->setValue(0);
    // With 0 the dialog shows at once instead of waiting for Qt's minimum-duration timing.
    if (request_.showAfter == 0)
        dialog_->show();
}

Progress::~Progress() {
    // Closing here makes the window go with the object and keeps a cancel press in canceled_.
    close();
}

void Progress::setValue(int value) {
    // The value is kept even after closing, so value() and step() keep counting.
    value_ = value;
    if (closed_)
        return;
    if (!dialog_) {
        // Once the answerer returns false, canceled_ stays true and the answerer is asked no more.
        if (current && !canceled_)
            canceled_ = !current->progressValue(value_);
        return;
    }
    // Cancelled, it stays hidden: Qt's dialog would open again at the next value.
    if (dialog_->wasCanceled()) {
        close();
        return;
    }
    // A modal progress dialog lets the events through as it shows the value, so it repaints.
    // The bar shows whole percents: a value that looks the same as the shown one waits, so a
    // long run spends its time on its work rather than on repaints.
    if (value_ != request_.maximum && percentOf(value_) == percentOf(dialog_->value()))
        return;
    // For example, with maximum 1000 and 0 shown, a value of 5 (0%) waits and 10 (1%) is shown.
    // The maximum itself is always shown, so the bar reaches its end.
    dialog_->setValue(value_);
}

int Progress::percentOf(int value) const {
    // The 64-bit product keeps value * 100 from overflowing int for large counts. A maximum of 0
    // or less makes every value 0%, so after the first value only the maximum is ever shown.
    return request_.maximum > 0 ? static_cast<int>(int64_t(value) * 100 / request_.maximum) : 0;
}

bool Progress::wasCanceled() const {
    // After close() only canceled_ counts; before it, the dialog's own cancel state is read each
    // time.
    return canceled_ || (!closed_ && dialog_ && dialog_->wasCanceled());
}

void Progress::close() {
    if (closed_)
        return;
    // Set first, so a second call, such as the destructor's after an explicit close(), returns at
    // once.
    closed_ = true;
    if (!dialog_)
        return;
    // Qt's dialog counts its own closing as a cancel: what the administrator did is kept first.
    canceled_ = canceled_ || dialog_->wasCanceled();
    dialog_->close();
}

} // namespace dialogs
