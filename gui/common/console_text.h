// What the console tools write, as the GUI programs read it.
#ifndef CONSOLE_TEXT_H
#define CONSOLE_TEXT_H

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

class QTextCodec;

// The code page the console tools write in on the PC: CP866 before Windows Vista, CP1251 from it
// on, as the PC's version query reports it now.
QTextCodec* consoleCodec();

// The bytes before the first NUL byte (all of them when there is none): a tool's text ends there.
QByteArray cutAtNul(const QByteArray& bytes);

// The same bytes, viewed inside bytes.
std::string_view bytesBeforeNul(const QByteArray& bytes);

// The bytes before the first NUL byte, decoded with codec in one step.
QString consoleText(const QByteArray& bytes, QTextCodec* codec);

// A single-byte console code page as the table of its 256 characters, taken from its codec once:
// any piece of the tools' bytes decodes as the codec decodes it, a look-up a byte, into storage
// the caller keeps. Only the bytes 0x0A and 0x0D give a line feed and a carriage return, so the
// lines of the bytes are the lines of their text.
class CodePageTable {
public:
    // The table of codec when codec is one of the console's code pages (CP866, CP1251), else null.
    static const CodePageTable* of(QTextCodec* codec);

    // text becomes the characters of bytes; storage it has is used again.
    void decode(std::string_view bytes, QString& text) const;

private:
    explicit CodePageTable(QTextCodec* codec);

    std::array<QChar, 256> characters_;
    // Every byte alone gives one character, and the line ends only their own bytes.
    bool singleBytes_ = true;
};

// The words that begin a successful command-mode reply, lower-cased, in English and in the
// tools' Russian catalogue.
QStringList successReplyWords();

// Whether a command-mode reply counts as success: lower-cased, it begins with one of the words.
bool isSuccessReply(const QString& reply, const QStringList& words = successReplyWords());

#endif
