// What the console tools write, as the GUI programs read it.
#ifndef CONSOLE_TEXT_H
#define CONSOLE_TEXT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCodec;

// The code page the console tools write in on the PC: CP866 before Windows Vista, CP1251 from it
// on, as the PC's version query reports it now.
QTextCodec* consoleCodec();

// The bytes before the first NUL byte (all of them when there is none): a tool's text ends there.
QByteArray cutAtNul(const QByteArray& bytes);

// The bytes before the first NUL byte, decoded with codec in one step.
QString consoleText(const QByteArray& bytes, QTextCodec* codec);

// The words that begin a successful command-mode reply, lower-cased, in English and in the
// tools' Russian catalogue.
QStringList successReplyWords();

// Whether a command-mode reply counts as success: lower-cased, it begins with one of the words.
bool isSuccessReply(const QString& reply, const QStringList& words = successReplyWords());

#endif
