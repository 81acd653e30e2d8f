// Rows of the Russian message tables and their lookup by event code (or subcode).
#ifndef ICINFO_LOG_MESSAGE_ENTRY_H
#define ICINFO_LOG_MESSAGE_ENTRY_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using LogEventCode = uint16_t;

// Builds a message from a record into buffer (size bytes, NUL included); returns like
// lookup_log_message.
using LogFormatter = int (*)(char* buffer, std::size_t size, const uint8_t* record);

enum LogMessageKind : uint8_t { kFormattedMessage = 0, kFixedMessage = 1 };

// A table ends with the row {0, kFixedMessage, nullptr, nullptr}; a row with code 0 and a target
// is an ordinary row.
struct LogMessageEntry {
    LogEventCode code;
    uint8_t kind;
    const char* text;       // CP866, NUL-terminated; set for kFixedMessage
    LogFormatter formatter; // set for kFormattedMessage
};

// A row as the source writes it: the text in UTF-8, or the formatter.
struct LogMessageSource {
    LogEventCode code;
    const char* utf8;
    LogFormatter formatter;
};

// A table whose texts were converted to CP866 once, when it was built.
class LogMessageTable {
public:
    explicit LogMessageTable(const std::vector<LogMessageSource>& rows);
    LogMessageTable(const LogMessageTable&) = delete; // its rows point into its own texts
    LogMessageTable& operator=(const LogMessageTable&) = delete;
    const LogMessageEntry* rows() const { return rows_.data(); }
    std::size_t size() const { return rows_.size() - 1; } // without the end row
    bool all_texts_converted() const { return all_converted_; }

private:
    std::deque<std::string> texts_;
    std::vector<LogMessageEntry> rows_;
    bool all_converted_ = true;
};

// -1: no buffer, size 0 or no record, nothing written. A fixed text is copied, cut to size with
// the NUL kept inside; the result counts the bytes written with the NUL. A formatter row returns
// the formatter's result. No such code (or no table): the unknown-code text, and -2.
int lookup_log_message(char* buffer, std::size_t size, LogEventCode code, const uint8_t* record,
                       const LogMessageEntry* table);

#endif
