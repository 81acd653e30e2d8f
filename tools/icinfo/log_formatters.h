// The formatters of the message tables: each builds its event's message from the record's
// parameters, piece by piece, into buffer (size bytes, NUL included), and returns the bytes written
// with the NUL, or -1 without a buffer, a size or a record. Main-log formatters read a
// mainlog_record, integrity-log formatters an integritylog_record.
#ifndef ICINFO_LOG_FORMATTERS_H
#define ICINFO_LOG_FORMATTERS_H

#include <cstddef>
#include <cstdint>

#include "log_message_entry.h"

int format_timing_finished(char* buffer, std::size_t size, const uint8_t* record);
int format_clock_mismatch(char* buffer, std::size_t size, const uint8_t* record);
int format_pc_clock_synced(char* buffer, std::size_t size, const uint8_t* record);
int format_card_clock_synced(char* buffer, std::size_t size, const uint8_t* record);
int format_user_rights_changed(char* buffer, std::size_t size, const uint8_t* record);
int format_user_deleted(char* buffer, std::size_t size, const uint8_t* record);
int format_user_record_deleted(char* buffer, std::size_t size, const uint8_t* record);
int format_card_mode_changed(char* buffer, std::size_t size, const uint8_t* record);
int format_object_timeout(char* buffer, std::size_t size, const uint8_t* record);
int format_checksum_error(char* buffer, std::size_t size, const uint8_t* record);

// text, then the 8 parameter bytes as HEX8 (an AUM or medium number).
int format_medium_message(char* buffer, std::size_t size, const uint8_t* record, const char* text);

template <const auto& text>
int format_medium_event(char* buffer, std::size_t size, const uint8_t* record) {
    return format_medium_message(buffer, size, record, text.c_str());
}

// The subcode table of a main-log event, or nullptr when the event has none.
const LogMessageEntry* subcode_table(LogEventCode event);

// Looks the subcode at the start of the parameters up in table.
int format_subcode_message(char* buffer, std::size_t size, const uint8_t* record,
                           const LogMessageEntry* table);

template <LogEventCode event>
int format_event_subcode(char* buffer, std::size_t size, const uint8_t* record) {
    return format_subcode_message(buffer, size, record, subcode_table(event));
}

// text, then the integrity record's object number.
int format_object_message(char* buffer, std::size_t size, const uint8_t* record, const char* text);

template <const auto& text>
int format_object_event(char* buffer, std::size_t size, const uint8_t* record) {
    return format_object_message(buffer, size, record, text.c_str());
}

int format_boot_sector_error(char* buffer, std::size_t size, const uint8_t* record);
int format_journal_error(char* buffer, std::size_t size, const uint8_t* record);

#endif
