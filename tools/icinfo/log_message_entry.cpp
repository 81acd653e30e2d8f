/*
 * Builds CP866 message tables from UTF-8 source rows and looks codes up in them. The constructor
 * keeps each converted text in a std::deque, whose elements stay in place as it grows, so rows can
 * hold their c_str() pointers; a failed conversion leaves that text empty and clears
 * all_converted_, and an end row is appended last. lookup_log_message scans to the end row and
 * takes the first matching code.
 */
#include "log_message_entry.h"

#include "cp866_text.h"
#include "message_fragments.h"

namespace {

constexpr auto kUnknownCode = cp866_text("Неизвестный код сообщения");

int copy_text(char* buffer, std::size_t size, const char* text) {
    PieceWriter out(buffer, size);
    out.add(text);
    return out.result();
}

} // namespace

LogMessageTable::LogMessageTable(const std::vector<LogMessageSource>& rows) {
    rows_.reserve(rows.size() + 1);
    for (const LogMessageSource& row : rows) {
        if (row.formatter) {
            rows_.push_back({row.code, kFormattedMessage, nullptr, row.formatter});
            continue;
        }
        std::string& text = texts_.emplace_back();
        all_converted_ = utf8_to_cp866(row.utf8, text) && all_converted_;
        rows_.push_back({row.code, kFixedMessage, text.c_str(), nullptr});
    }
    rows_.push_back({0, kFixedMessage, nullptr, nullptr});
}

int lookup_log_message(char* buffer, std::size_t size, LogEventCode code, const uint8_t* record,
                       const LogMessageEntry* table) {
    if (!buffer || size == 0 || !record)
        return -1;
    for (const LogMessageEntry* row = table; row && (row->text || row->formatter); ++row) {
        if (row->code != code)
            continue;
        if (row->kind == kFixedMessage)
            return copy_text(buffer, size, row->text);
        return row->formatter(buffer, size, record);
    }
    copy_text(buffer, size, kUnknownCode.c_str());
    return -2;
}
