/*
 * Walks a backup stream one header at a time and collects each named alternate data stream with
 * its size. The name and data behind each header are read or skipped, so the next read starts on
 * the next header. The walk ends at the first failed or short read, or at a header whose name size
 * is out of range.
 */
#include "backup_streams.h"

#include <QByteArray>
#include <QtEndian>

namespace {

const quint32 alternateDataStream = 4;
const quint32 headerSize = 20;
// NTFS names hold at most 255 UTF-16 characters; a larger size is no stream header.
const quint32 maximumNameSize = 0x10000;

// A short read counts as a failure, so a truncated header or name ends the walk just as a failed
// read does.
bool readExactly(BackupStreamSource& source, QByteArray* bytes) {
    quint32 bytesRead = 0;
    return source.read(bytes->data(), bytes->size(), &bytesRead) &&
           bytesRead == static_cast<quint32>(bytes->size());
}

// ":Zone.Identifier:$DATA" names its stream ":Zone.Identifier".
QString streamName(const QByteArray& utf16) {
    // Each byte pair is one little-endian UTF-16 unit, and an odd last byte is dropped by the
    // halving.
    QString name(utf16.size() / 2, QChar());
    for (int i = 0; i < name.size(); ++i)
        name[i] = QChar(qFromLittleEndian<quint16>(utf16.constData() + 2 * i));
    // The name is searched from its end and case-insensitively. A name without the suffix is kept
    // whole.
    const int type = name.lastIndexOf(":$data", -1, Qt::CaseInsensitive);
    return type < 0 ? name : name.left(type);
}

} // namespace

StreamList alternateStreams(BackupStreamSource& source) {
    StreamList streams;
    for (;;) {
        QByteArray header(headerSize, '\0');
        if (!readExactly(source, &header))
            break;
        const quint32 id = qFromLittleEndian<quint32>(header.constData());
        const quint64 size = qFromLittleEndian<quint64>(header.constData() + 8);
        const quint32 nameSize = qFromLittleEndian<quint32>(header.constData() + 16);
        if (nameSize > maximumNameSize)
            break;
        QByteArray name(static_cast<int>(nameSize), '\0');
        if (nameSize > 0 && !readExactly(source, &name))
            break;
        if (id == alternateDataStream && nameSize > 0)
            streams.append(qMakePair(streamName(name), QString::number(size)));
        // The data is skipped rather than read, which puts the source on the next header.
        if (size > 0)
            source.skip(size);
    }
    return streams;
}
