// One log record as the text that the reports show: "[", the session number in five digits,
// "]: ", the event's message, and for text reports the line breaks.
#ifndef ICINFO_LOG_MESSAGE_H
#define ICINFO_LOG_MESSAGE_H

#include <cstddef>
#include <cstdint>

enum class LogKind { main, integrity };

constexpr std::size_t kTextWrapWidth = 74;
constexpr std::size_t kCsvWrapWidth = 65535; // beyond any message: no line breaks

// The bytes of one record of that log: a mainlog_record or an integritylog_record.
std::size_t log_record_size(LogKind log);

// Formats a record of the log it came from (log_record_size(log) bytes at record) into buffer
// (size bytes, NUL included). A code of the other log counts as unknown. Returns -1 without a
// buffer, a size or a record; otherwise the message's result: the bytes written with the NUL, or
// -2 for an unknown code or subcode, whose text stays unbroken.
int format_log_message(char* buffer, std::size_t size, LogKind log, const uint8_t* record,
                       std::size_t width);

#endif
