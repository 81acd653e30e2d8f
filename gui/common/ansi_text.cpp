#include "ansi_text.h"

#include <windows.h>

// The conversions of the system itself: they follow the PC's ANSI code page, and cost a path's
// length where a codec looked up by name costs far more (the editor converts one a file).
QByteArray toAnsi(const QString& text) {
    if (text.isEmpty())
        return QByteArray();
    const auto* wide = reinterpret_cast<const WCHAR*>(text.utf16());
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide, text.size(), nullptr, 0, nullptr, nullptr);
    QByteArray ansi(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, text.size(), ansi.data(), size, nullptr, nullptr);
    return ansi;
}

QString fromAnsi(const QByteArray& bytes) {
    return fromAnsi(bytes.constData(), bytes.size());
}

QString fromAnsi(const char* bytes, int size) {
    if (size <= 0)
        return QString();
    // No code page gives more UTF-16 units than bytes: one call converts into a text of the
    // bytes' length, cut to what the call wrote.
    QString text(size, Qt::Uninitialized);
    text.resize(
        MultiByteToWideChar(CP_ACP, 0, bytes, size, reinterpret_cast<WCHAR*>(text.data()), size));
    return text;
}
