// icinfo puts the record's number in brackets in front of every log message ("[00012]: ...").
#ifndef ICINFO_GUI_LOG_MESSAGE_TEXT_H
#define ICINFO_GUI_LOG_MESSAGE_TEXT_H

#include <QString>

// The message without its leading bracketed number: from "[" up to and including the first "]:"
// (only the "[" when there is no "]:"); a message without a leading "[" is returned as it is.
QString withoutRecordNumber(const QString& message);

#endif
