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
    void answerFiles(const QStringList& files) { fileAnswers_.enqueue(files); }
    void answerText(const std::optional<QString>& text) { textAnswers_.enqueue(text); }

    const QList<dialogs::MessageRequest>& messages() const { return messages_; }
    const QList<dialogs::FileRequest>& fileRequests() const { return fileRequests_; }
    const QList<dialogs::TextRequest>& textRequests() const { return textRequests_; }
    // Descriptions of the dialogs that came without a queued answer.
    const QStringList& unexpected() const { return unexpected_; }

    QMessageBox::StandardButton message(const dialogs::MessageRequest& request) override;
    QStringList files(const dialogs::FileRequest& request) override;
    std::optional<QString> text(const dialogs::TextRequest& request) override;

private:
    QQueue<QMessageBox::StandardButton> messageAnswers_;
    QQueue<QStringList> fileAnswers_;
    QQueue<std::optional<QString>> textAnswers_;
    QList<dialogs::MessageRequest> messages_;
    QList<dialogs::FileRequest> fileRequests_;
    QList<dialogs::TextRequest> textRequests_;
    QStringList unexpected_;
};

#endif
