/*
 * Builds zero-filled test records for the two logs: write_u16 puts each 16-bit field at its record
 * offset, and the main-log parameter bytes are copied in order.
 */
#include "record_builder.h"

MainRecord main_record(uint16_t code, uint16_t session, std::initializer_list<uint8_t> params) {
    MainRecord record{};
    write_u16(record.data(), kMainLogCode, code);
    write_u16(record.data(), kMainLogSession, session);
    std::size_t at = kMainLogParams;
    // record.at throws std::out_of_range if the parameters run past the record's end.
    for (uint8_t byte : params)
        record.at(at++) = byte;
    return record;
}

IntegrityRecord integrity_record(uint16_t code, uint16_t session, uint16_t object) {
    IntegrityRecord record{};
    write_u16(record.data(), kIntegrityLogSession, session);
    write_u16(record.data(), kIntegrityLogCode, code);
    write_u16(record.data(), kIntegrityLogObject, object);
    return record;
}
