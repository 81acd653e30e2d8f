#include "console_text.h"

#include <QTextCodec>

#include <windows.h>

QTextCodec* consoleCodec() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    const bool beforeVista = GetVersionExA(&version) && version.dwMajorVersion < 6;
    return QTextCodec::codecForName(beforeVista ? "IBM866" : "windows-1251");
}

QByteArray cutAtNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QString consoleText(const QByteArray& bytes, QTextCodec* codec) {
    return codec->toUnicode(cutAtNul(bytes));
}

QStringList successReplyWords() {
    return {QStringLiteral("success"), QStringLiteral("успех")};
}

bool isSuccessReply(const QString& reply, const QStringList& words) {
    const QString lower = reply.toLower();
    for (const QString& word : words)
        if (lower.startsWith(word))
            return true;
    return false;
}
