#include "ansi_text.h"

#include <QTextCodec>

#include <windows.h>

namespace {

// A lookup by name costs far more than converting a path (the editor converts one a listed file),
// so each thread keeps the codec of the code page it last saw.
QTextCodec* ansiCodec() {
    thread_local UINT codePage = 0;
    thread_local QTextCodec* codec = nullptr;
    const UINT current = GetACP();
    if (!codec || current != codePage) {
        codec = QTextCodec::codecForName("windows-" + QByteArray::number(current));
        if (!codec)
            codec = QTextCodec::codecForName("windows-1252");
        codePage = current;
    }
    return codec;
}

} // namespace

QByteArray toAnsi(const QString& text) {
    return ansiCodec()->fromUnicode(text);
}

QString fromAnsi(const QByteArray& bytes) {
    return ansiCodec()->toUnicode(bytes);
}
