/*
 * Strips icinfo's bracketed record number; e.g. "[00012]: text" becomes " text", space kept.
 */
#include "log_message_text.h"

QString withoutRecordNumber(const QString& message) {
    if (!message.startsWith(QLatin1Char('[')))
        return message;
    const int end = message.indexOf(QLatin1String("]:"));
    return end < 0 ? message.mid(1) : message.mid(end + 2);
}
