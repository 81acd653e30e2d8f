// Answers the programs' dialogs in a test: each kind of dialog takes its answers from a queue
// that the test fills, and every request is recorded. A dialog asked with no answer queued is
// recorded as unexpected and answered as cancelled.
#ifndef SCRIPTED_DIALOGS_H
#define SCRIPTED_DIALOGS_H

#include "dialogs.h"

#include <QList>
#include <QQueue>

class ScriptedDialogs : public dialogs::Answerer {
public:
    // Takes over the programs' dialogs until destroyed.
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void answerMessage(QMessageBox::StandardButton button) { messageAnswers_.enqueue(button); }
    // Files chosen on the PC, as Windows paths, taken as they are written.
    void answerFiles(const QStringList& files) { fileAnswers_.enqueue({files, {}}); }
    // Host files chosen in the dialog, wherever they lie.
    void answerHostFiles(const QStringList& files);
    void answerText(const std::optional<QString>& text) { textAnswers_.enqueue(text); }
    // The next progress dialog is cancelled once it shows value.
    void cancelProgressAt(int value) { cancelAt_ = value; }

    const QList<dialogs::MessageRequest>& messages() const { return messages_; }
    const QList<dialogs::FileRequest>& fileRequests() const { return fileRequests_; }
    const QList<dialogs::TextRequest>& textRequests() const { return textRequests_; }
    // The boxes of missing entries shown; they need no answer.
    const QList<dialogs::FilesListRequest>& filesLists() const { return filesLists_; }
    // Every progress dialog opened, and every value that they showed after opening, in order.
    const QList<dialogs::ProgressRequest>& progressRequests() const { return progressRequests_; }
    const QList<int>& progressValues() const { return progressValues_; }
    // Descriptions of the dialogs that came without a queued answer.
    const QStringList& unexpected() const { return unexpected_; }

    QMessageBox::StandardButton message(const dialogs::MessageRequest& request) override;
    dialogs::FileChoice files(const dialogs::FileRequest& request) override;
    std::optional<QString> text(const dialogs::TextRequest& request) override;
    void filesList(const dialogs::FilesListRequest& request) override;
    void progressOpened(const dialogs::ProgressRequest& request) override;
    bool progressValue(int value) override;

private:
    QQueue<QMessageBox::StandardButton> messageAnswers_;
    QQueue<dialogs::FileChoice> fileAnswers_;
    QQueue<std::optional<QString>> textAnswers_;
    QList<dialogs::MessageRequest> messages_;
    QList<dialogs::FileRequest> fileRequests_;
    QList<dialogs::TextRequest> textRequests_;
    QList<dialogs::FilesListRequest> filesLists_;
    QList<dialogs::ProgressRequest> progressRequests_;
    QList<int> progressValues_;
    std::optional<int> cancelAt_;
    QStringList unexpected_;
};

#endif
