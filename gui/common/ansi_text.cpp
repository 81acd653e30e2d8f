#include "ansi_text.h"

#include <QTextCodec>

#include <windows.h>

namespace {

QTextCodec* ansiCodec() {
    QTextCodec* codec = QTextCodec::codecForName("windows-" + QByteArray::number(GetACP()));
    return codec ? codec : QTextCodec::codecForName("windows-1252");
}

} // namespace

QByteArray toAnsi(const QString& text) {
    return ansiCodec()->fromUnicode(text);
}

QString fromAnsi(const QByteArray& bytes) {
    return ansiCodec()->toUnicode(bytes);
}
