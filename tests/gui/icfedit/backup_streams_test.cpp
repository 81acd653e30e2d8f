// The alternate data streams read from a backup stream.
#include "backup_streams.h"

#include "FMain.h"
#include "gui_test_main.h"
#include "win32_testing.hpp"

#include <QtEndian>

namespace {

// Stream identifiers written into the first four bytes of each header. Only the alternateData
// streams are expected back from alternateStreams.
const quint32 data = 1;
const quint32 securityData = 3;
const quint32 alternateData = 4;

// Little-endian UTF-16 with no terminator, low byte first: "ab" becomes the four bytes 61 00 62
// 00.
QByteArray utf16(const QString& text) {
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// One stream of a backup stream: its 20-byte header, its name and its data.
QByteArray stream(quint32 id, const QString& name, const QByteArray& content) {
    // The identifier goes at offset 0, the content size as 64 bits at offset 8, and the name
    // length in bytes at offset 16. Bytes 4 to 7 stay zero. For ":x:$data" the name field holds
    // 16.
    QByteArray header(20, '\0');
    const QByteArray nameBytes = utf16(name);
    qToLittleEndian<quint32>(id, header.data());
    qToLittleEndian<quint64>(quint64(content.size()), header.data() + 8);
    qToLittleEndian<quint32>(quint32(nameBytes.size()), header.data() + 16);
    return header + nameBytes + content;
}

// The backup stream of a test: reads and skips over fixed bytes.
class Fixture : public BackupStreamSource {
public:
    explicit Fixture(const QByteArray& bytes) : bytes(bytes) {}
    bool read(void* buffer, quint32 size, quint32* bytesRead) override {
        // Copies no more than what remains, so at the end a read still succeeds, with zero bytes
        // read.
        const int count = qMin(int(size), bytes.size() - position);
        memcpy(buffer, bytes.constData() + position, size_t(count));
        position += count;
        *bytesRead = quint32(count);
        ++reads;
        return true;
    }
    void skip(quint64 size) override {
        // Clamped to the end, so a skip past the last byte leaves position at bytes.size().
        position += int(qMin<quint64>(size, bytes.size() - position));
    }

    QByteArray bytes;
    int position = 0;
    int reads = 0;
};

} // namespace

class BackupStreamsTest : public QObject {
    Q_OBJECT

private slots:
    void aFileWithoutAlternateStreamsHasNone() {
        Fixture fixture(stream(securityData, QString(), "SD") + stream(data, QString(), "text"));
        QVERIFY(alternateStreams(fixture).isEmpty());
    }

    void namesLoseTheirTypeAndKeepTheirSize() {
        Fixture fixture(stream(data, QString(), "main data") +
                        stream(alternateData, ":Zone.Identifier:$DATA", QByteArray(26, 'z')) +
                        stream(alternateData, ":x:$data", "12345"));
        // The trailing ":$DATA" is dropped whatever its case, and the content size becomes a
        // decimal string, so 26 bytes give "26". The main data stream yields no row.
        const StreamList streams = alternateStreams(fixture);
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams.at(0), qMakePair(QString(":Zone.Identifier"), QString("26")));
        QCOMPARE(streams.at(1), qMakePair(QString(":x"), QString("5")));
    }

    void aNameEndsAtItsSizeNotAtATerminator() {
        // 1 + 200 + 6 characters make a 414-byte name, which must be cut by that length. The empty
        // second stream reports "0".
        const QString longName = ":" + QString(200, QChar(0x0416)) + ":$DATA";
        Fixture fixture(stream(alternateData, longName, "a") +
                        stream(alternateData, ":b:$DATA", ""));
        const StreamList streams = alternateStreams(fixture);
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams.at(0).first, ":" + QString(200, QChar(0x0416)));
        QCOMPARE(streams.at(1).first, QString(":b"));
        QCOMPARE(streams.at(1).second, QString("0"));
    }

    void aShortNameEndsTheReading() {
        QByteArray bytes = stream(alternateData, ":first:$DATA", "1");
        // left(24) keeps the 20-byte header and only 4 of the 26 name bytes of ":second:$DATA", so
        // this name cannot be read whole.
        bytes += stream(alternateData, ":second:$DATA", "2").left(24);
        Fixture fixture(bytes);
        const StreamList streams = alternateStreams(fixture);
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams.at(0).first, QString(":first"));
    }

    void anImpossibleNameSizeEndsTheReading() {
        QByteArray bytes = stream(alternateData, ":a:$DATA", "1");
        QByteArray header(20, '\0');
        qToLittleEndian<quint32>(alternateData, header.data());
        // The name length here is far more than the 64 bytes that follow, yet the first stream
        // must still be returned.
        qToLittleEndian<quint32>(0xFFFFFFF0u, header.data() + 16);
        Fixture fixture(bytes + header + QByteArray(64, 'n'));
        QCOMPARE(alternateStreams(fixture).size(), 1);
    }

    // The same reading over the platform's BackupRead and BackupSeek, on files of a PC.
    void theStreamsAttachedToAFileOfThePcAreItsRows() {
        win32::TemporaryPc pc;
        pc.write('C', "t/a.txt", "main data");
        pc.write_stream('C', "t/a.txt", "Zone.Identifier", "[ZoneTransfer]");
        pc.write_stream('C', "t/a.txt", "big", std::string(200000, 'b'));
        pc.write_stream('C', "t", "folder", "ab");
        pc.write('C', "t/plain.txt", "no streams");
        // Paths use the doubled backslash after the drive. A directory's own stream is listed,
        // while a file without streams, or one that does not exist, gives an empty list.
        QCOMPARE(FMain::ntfsStreams("C:\\\\t\\a.txt"),
                 (StreamList{{":Zone.Identifier", "14"}, {":big", "200000"}}));
        QCOMPARE(FMain::ntfsStreams("C:\\\\t"), (StreamList{{":folder", "2"}}));
        QVERIFY(FMain::ntfsStreams("C:\\\\t\\plain.txt").isEmpty());
        QVERIFY(FMain::ntfsStreams("C:\\\\t\\missing.txt").isEmpty());
    }
};

TAVREL_GUI_TEST_MAIN(BackupStreamsTest)
#include "backup_streams_test.moc"
