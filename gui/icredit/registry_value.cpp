/*
 * Turns a value's type and raw bytes into the texts the values pane shows. toString picks the
 * reading by type. Strings end at their first zero or at the data's end, numbers are read little-
 * or big-endian from the first bytes, and unknown types give a translated text. typeName maps the
 * type to its name through a fixed table.
 */
#include "registry_value.h"

#include "ansi_text.h"

#include <windows.h>

#include <QObject>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// The expansion buffer's size, and also the largest result expandEnvironment accepts.
const DWORD expandLimit = 32767;

int lengthUpToZero(const QByteArray& data) {
    // Bounded by the data's size, so data with no zero ends at its last byte.
    return static_cast<int>(qstrnlen(data.constData(), static_cast<uint>(data.size())));
}

QByteArray upToZero(const QByteArray& data) {
    return data.left(lengthUpToZero(data));
}

QString hexBytes(const QByteArray& data) {
    return QString::fromLatin1(data.toHex().toUpper());
}

// The first bytes of data as a number read by from; hexadecimal bytes when data is shorter.
template <class Number> QString number(const QByteArray& data, Number (*from)(const void*)) {
    // Example: a REG_DWORD of the two bytes 34 12 shows "3412", while four bytes 01 00 00 00 show
    // "1".
    if (data.size() < static_cast<int>(sizeof(Number)))
        return hexBytes(data);
    return QString("%1").arg(from(data.constData()));
}

QString utf16UpToZero(const QByteArray& data) {
    // The bytes are copied into char16_t units before reading, so each unit is read whole; an odd
    // last byte is left out.
    std::vector<char16_t> units(static_cast<size_t>(data.size()) / 2);
    if (!units.empty())
        std::memcpy(units.data(), data.constData(), units.size() * 2);
    size_t length = 0;
    while (length < units.size() && units[length] != 0)
        ++length;
    return QString::fromUtf16(units.data(), static_cast<int>(length));
}

} // namespace

RegistryValue::RegistryValue(const QString& name, int type, const char* data, int size)
    : name(name), type(type), data(data, size) {}

QString RegistryValue::typeName() const {
    // Made once: a pane of thousands of rows shares the few names.
    static const QString names[] = {QStringLiteral("REG_NONE"),
                                    QStringLiteral("REG_SZ"),
                                    QStringLiteral("REG_EXPAND_SZ"),
                                    QStringLiteral("REG_BINARY"),
                                    QStringLiteral("REG_DWORD"),
                                    QStringLiteral("REG_DWORD_BIG_ENDIAN"),
                                    QStringLiteral("REG_LINK"),
                                    QStringLiteral("REG_MULTI_SZ"),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QStringLiteral("REG_QWORD")};
    // Types 8 to 10 have no entry, so they give "Unknown type", as do negative types and types
    // past 11.
    if (type >= 0 && type < 12 && !names[type].isEmpty())
        return names[type];
    return QObject::tr("Unknown type");
}

QString RegistryValue::toString() const {
    switch (type) {
    case REG_NONE:
    case REG_BINARY:
        return hexBytes(data);
    case REG_SZ:
        return fromAnsi(data.constData(), lengthUpToZero(data));
    case REG_EXPAND_SZ:
        return expandEnvironment(upToZero(data));
    case REG_DWORD:
        return number<qint32>(data, qFromLittleEndian<qint32>);
    case REG_DWORD_BIG_ENDIAN:
        return number<qint32>(data, qFromBigEndian<qint32>);
    case REG_LINK:
        return utf16UpToZero(data);
    case REG_MULTI_SZ:
        // Every zero, the terminating ones too, becomes a space, so "a\0b\0\0" shows as "a b" with
        // two trailing spaces.
        return fromAnsi(QByteArray(data).replace('\0', ' '));
    case REG_QWORD:
        return number<qint64>(data, qFromLittleEndian<qint64>);
    default:
        return QObject::tr("Unknown type");
    }
}

QString RegistryValue::expandEnvironment(const QByteArray& text) {
    std::vector<char> buffer(expandLimit);
    // The returned length counts the terminating zero. A result of 0 is a failure, and a length
    // past the buffer means the expansion did not fit; either gives an empty text.
    const DWORD length =
        ExpandEnvironmentStringsA(upToZero(text).constData(), buffer.data(), expandLimit);
    if (length == 0 || length > expandLimit)
        return QString();
    // Read up to the zero that the call wrote.
    return fromAnsi(QByteArray(buffer.data()));
}
