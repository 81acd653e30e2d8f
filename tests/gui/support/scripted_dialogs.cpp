#include "scripted_dialogs.h"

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

QStringList ScriptedDialogs::files(const dialogs::FileRequest& request) {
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
