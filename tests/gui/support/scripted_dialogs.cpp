/*
 * Installs itself as the dialogs layer's answerer for its lifetime. Each request is appended to
 * its record list before the matching queue is consulted, so dialogs that arrive without a queued
 * answer are still counted.
 */
#include "scripted_dialogs.h"

#include "pc_file_dialog.h"

ScriptedDialogs::ScriptedDialogs() {
    dialogs::setAnswerer(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    dialogs::setAnswerer(nullptr);
}

QMessageBox::StandardButton ScriptedDialogs::message(const dialogs::MessageRequest& request) {
    messages_ << request;
    if (messageAnswers_.isEmpty()) {
        unexpected_ << QStringLiteral("message box \"%1\": %2").arg(request.title, request.text);
        return QMessageBox::Cancel;
    }
    return messageAnswers_.dequeue();
}

void ScriptedDialogs::answerHostFiles(const QStringList& files) {
    // The host files are turned into a choice when they are queued, not when the dialog asks for
    // them.
    fileAnswers_.enqueue(choiceOfHostFiles(files));
}

dialogs::FileChoice ScriptedDialogs::files(const dialogs::FileRequest& request) {
    fileRequests_ << request;
    if (fileAnswers_.isEmpty()) {
        unexpected_
            << QStringLiteral("file dialog \"%1\" in %2").arg(request.caption, request.directory);
        return {};
    }
    return fileAnswers_.dequeue();
}

std::optional<QString> ScriptedDialogs::text(const dialogs::TextRequest& request) {
    textRequests_ << request;
    if (textAnswers_.isEmpty()) {
        unexpected_ << QStringLiteral("text input \"%1\": %2").arg(request.title, request.label);
        return std::nullopt;
    }
    return textAnswers_.dequeue();
}

void ScriptedDialogs::filesList(const dialogs::FilesListRequest& request) {
    filesLists_ << request;
}

void ScriptedDialogs::progressOpened(const dialogs::ProgressRequest& request) {
    progressRequests_ << request;
}

bool ScriptedDialogs::progressValue(int value) {
    progressValues_ << value;
    // The cancel point fires once: the first value equal to it makes this return false and clears
    // it, so later progress dialogs run to their end.
    if (cancelAt_ != value)
        return true;
    cancelAt_.reset();
    return false;
}
