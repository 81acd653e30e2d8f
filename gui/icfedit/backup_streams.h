// The alternate data streams of a file, read from its backup stream: a sequence of stream headers
// (identifier, attributes, 64-bit size, name size), each followed by its name and its data.
#ifndef ICFEDIT_BACKUP_STREAMS_H
#define ICFEDIT_BACKUP_STREAMS_H

#include <QList>
#include <QPair>
#include <QString>

// Where the backup stream comes from: BackupRead and BackupSeek on a file, or bytes in a test.
class BackupStreamSource {
public:
    virtual ~BackupStreamSource() = default;
    // Reads up to `size` bytes into `buffer`; false when the read fails.
    virtual bool read(void* buffer, quint32 size, quint32* bytesRead) = 0;
    // Skips `size` bytes of the data of the current stream.
    virtual void skip(quint64 size) = 0;
};

// One pair (stream name such as ":Zone.Identifier", size in bytes as decimal text) per alternate
// data stream with a name, in the order of the backup stream.
typedef QList<QPair<QString, QString>> StreamList;

StreamList alternateStreams(BackupStreamSource& source);

#endif
