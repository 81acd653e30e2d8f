#include "dialogs.h"

#include "host_file.h"

#include <QFileDialog>
#include <QInputDialog>

namespace dialogs {
namespace {

Answerer* current = nullptr;

QString windowsFileOf(const QString& hostPath) {
    return hostPath.isEmpty() ? QString() : windowsFile(hostPath);
}

// Runs a file dialog in the host folder of the request's directory; the answers come back as
// Windows paths, and a choice outside the PC's drives counts as none.
QStringList files(QWidget* parent, const FileRequest& request) {
    if (current)
        return current->files(request);
    const QString start = hostFile(request.directory);
    QStringList chosen;
    switch (request.kind) {
    case FileKind::Open:
        chosen << QFileDialog::getOpenFileName(parent, request.caption, start, request.filter);
        break;
    case FileKind::OpenMany:
        chosen = QFileDialog::getOpenFileNames(parent, request.caption, start, request.filter);
        break;
    case FileKind::Save:
        chosen << QFileDialog::getSaveFileName(parent, request.caption, start, request.filter);
        break;
    case FileKind::Directory:
        chosen << QFileDialog::getExistingDirectory(parent, request.caption, start);
        break;
    }
    QStringList answer;
    for (const QString& file : chosen) {
        const QString windows = windowsFileOf(file);
        if (!windows.isEmpty())
            answer << windows;
    }
    return answer;
}

QString oneFile(QWidget* parent, const FileRequest& request) {
    const QStringList chosen = files(parent, request);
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
        if (ok)
            *ok = answer.has_value();
        return answer.value_or(QString());
    }
    return QInputDialog::getText(parent, title, label, echo, text, ok);
}

} // namespace dialogs
