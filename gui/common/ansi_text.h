// Texts as the simulated Windows' ANSI calls take and give them: bytes of the PC's ANSI code
// page, converted by the system's own calls (Qt 5 has no process-wide C-string codec).
#ifndef ANSI_TEXT_H
#define ANSI_TEXT_H

#include <QByteArray>
#include <QString>

QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
QString fromAnsi(const char* bytes, int size);

#endif
