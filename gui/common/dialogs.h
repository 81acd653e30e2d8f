// The one way the GUI programs ask the administrator something: message boxes, file dialogs and
// text input. The functions mirror the static functions of QMessageBox, QFileDialog and
// QInputDialog; tests answer them through an Answerer instead of a window.
#ifndef DIALOGS_H
#define DIALOGS_H

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace dialogs {

struct MessageRequest {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    // The box's second text, under the first; none when empty.
    QString informativeText = QString();
};

enum class FileKind { Open, OpenMany, Save, Directory };

// Folders and files are Windows paths of the simulated PC, as the programs use them.
struct FileRequest {
    FileKind kind;
    QString caption;
    QString directory;
    QString filter;
};

struct TextRequest {
    QString title;
    QString label;
    QLineEdit::EchoMode echo;
    QString text;
};

class Answerer {
public:
    virtual ~Answerer() = default;
    virtual QMessageBox::StandardButton message(const MessageRequest& request) = 0;
    // The chosen files; empty when cancelled.
    virtual QStringList files(const FileRequest& request) = 0;
    // The text entered; nullopt when cancelled.
    virtual std::optional<QString> text(const TextRequest& request) = 0;
};

// Sends every later dialog to answerer (none: the windows themselves again). For tests.
void setAnswerer(Answerer* answerer);

// A message box as the request describes it: icon, texts, buttons and default button.
QMessageBox::StandardButton message(QWidget* parent, const MessageRequest& request);

QMessageBox::StandardButton
information(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton
warning(QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton
critical(QWidget* parent, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton
question(QWidget* parent, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(QMessageBox::Yes |
                                                                             QMessageBox::No),
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The standard about box (the program's icon, one Ok button); an answerer sees it as a message
// without an icon.
void about(QWidget* parent, const QString& title, const QString& text);

// The file dialogs open in the folder that directory names (a Windows path) and hand back Windows
// paths; an empty result (an empty list) means cancelled.
QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter);
QStringList openFileNames(QWidget* parent, const QString& caption, const QString& directory,
                          const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter);
QString existingDirectory(QWidget* parent, const QString& caption, const QString& directory);

// As QInputDialog::getText: the text entered, *ok false when cancelled.
QString text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
             const QString& text, bool* ok);

} // namespace dialogs

#endif
