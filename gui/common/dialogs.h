// The one way the GUI programs ask the administrator something or show him what runs: message
// boxes, file dialogs, text input, the list of missing entries and progress. The functions mirror
// the static functions of QMessageBox, QFileDialog and QInputDialog; tests answer them through an
// Answerer instead of a window.
#ifndef DIALOGS_H
#define DIALOGS_H

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProgressDialog;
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

// What a file dialog handed back: the Windows paths of the files chosen on the PC's drives, and
// the host files chosen outside them. Both empty: cancelled.
struct FileChoice {
    QStringList files;
    QStringList outside;
};

struct TextRequest {
    QString title;
    QString label;
    QLineEdit::EchoMode echo;
    QString text;
};

// The entries of a list that the system lacks, shown in a FilesListDialog.
struct FilesListRequest {
    // What is missing, already translated by the caller.
    QString header;
    QStringList entries;
    // Whether the box adds that the entries leave the list at its next save.
    bool leaveAtSave = true;
};

struct ProgressRequest {
    QString title;
    QString label;
    // The text of the button that cancels; empty for Qt's own "Cancel".
    QString cancelText;
    int maximum;
    // How long the work runs before the dialog shows (milliseconds); 0: at once.
    int showAfter = 0;
};

class Answerer {
public:
    virtual ~Answerer() = default;
    virtual QMessageBox::StandardButton message(const MessageRequest& request) = 0;
    virtual FileChoice files(const FileRequest& request) = 0;
    // The text entered; nullopt when cancelled.
    virtual std::optional<QString> text(const TextRequest& request) = 0;
    // The box has one button, Ok: there is nothing to answer.
    virtual void filesList(const FilesListRequest& request) = 0;
    // A progress dialog opens; then it shows each value, and false means cancelled there.
    virtual void progressOpened(const ProgressRequest& request) = 0;
    virtual bool progressValue(int value) = 0;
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

// A box with neither an icon nor a title of its own: the text and the buttons alone.
QMessageBox::StandardButton plain(QWidget* parent, const QString& text,
                                  QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton);

// The standard about box (the program's icon, one Ok button); an answerer sees it as a message
// without an icon.
void about(QWidget* parent, const QString& title, const QString& text);

// The file dialogs open in the folder that directory names (a Windows path; drive C:'s root when
// none) with the PC's drives in the side bar, and hand back Windows paths; an empty result (an
// empty list) means cancelled. A choice outside the PC's drives is refused with a box that says
// so, and the dialog opens again.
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

// Shows the entries that the system lacks under the caller's header, in a modal box.
void filesList(QWidget* parent, const FilesListRequest& request);

// A progress dialog, modal over parent, open from its construction to close() or its end.
class Progress {
public:
    Progress(QWidget* parent, const ProgressRequest& request);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void setValue(int value);
    void step() { setValue(value_ + 1); }
    int value() const { return value_; }
    // Whether the administrator pressed its cancel button.
    bool wasCanceled() const;
    // Hides it for good: later values are not shown.
    void close();

private:
    // The whole percent of the maximum that value shows as.
    int percentOf(int value) const;

    ProgressRequest request_;
    std::unique_ptr<QProgressDialog> dialog_;
    int value_ = 0;
    bool canceled_ = false;
    bool closed_ = false;
};

} // namespace dialogs

#endif
