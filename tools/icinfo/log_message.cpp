#include "log_message.h"

#include <array>
#include <cstring>

#include "card_records.h"
#include "hyphenation.h"
#include "log_message_table.h"
#include "message_fragments.h"

namespace {

constexpr uint16_t kIntegrityEventBit = 0x8000;

// Formatters read parameters at fixed offsets of a main-log record; an integrity record sits at
// the start of a zero-filled area of that size so that none of them reads past it.
using RecordArea = std::array<uint8_t, kMainLogRecordSize>;

uint16_t event_code(LogKind log, const RecordArea& record) {
    return read_u16(record.data(), log == LogKind::main ? kMainLogCode : kIntegrityLogCode);
}

uint16_t session_number(LogKind log, const RecordArea& record) {
    return read_u16(record.data(), log == LogKind::main ? kMainLogSession : kIntegrityLogSession);
}

bool belongs_to(LogKind log, uint16_t code) {
    return ((code & kIntegrityEventBit) != 0) == (log == LogKind::integrity);
}

} // namespace

std::size_t log_record_size(LogKind log) {
    return log == LogKind::main ? kMainLogRecordSize : kIntegrityLogRecordSize;
}

int format_log_message(char* buffer, std::size_t size, LogKind log, const uint8_t* record,
                       std::size_t width) {
    if (!buffer || size == 0 || !record)
        return -1;
    RecordArea area{};
    std::memcpy(area.data(), record, log_record_size(log));

    PieceWriter prefix(buffer, size);
    prefix.add("[").padded(session_number(log, area), 5).add("]: ");
    const std::size_t written = prefix.length();

    const uint16_t code = event_code(log, area);
    const LogMessageEntry* table = belongs_to(log, code) ? log_message_table().rows() : nullptr;
    const int result =
        lookup_log_message(buffer + written, size - written, code, area.data(), table);
    if (result > 0)
        hyphenate_wrap(buffer, size, width);
    return result;
}
