// Test records of the two logs and a reader of CP866 output that does not share the product's
// converter.
#ifndef TESTS_ICINFO_RECORD_BUILDER_H
#define TESTS_ICINFO_RECORD_BUILDER_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "card_records.h"

using MainRecord = std::array<uint8_t, kMainLogRecordSize>;
using IntegrityRecord = std::array<uint8_t, kIntegrityLogRecordSize>;

// A main-log record with the event code, the session and the parameter bytes from offset 146.
MainRecord main_record(uint16_t code, uint16_t session = 0,
                       std::initializer_list<uint8_t> params = {});

IntegrityRecord integrity_record(uint16_t code, uint16_t session, uint16_t object);

// CP866 bytes as UTF-8, through iconv.
std::string utf8(const std::string& cp866);

// UTF-8 as CP866 bytes, through iconv.
std::string cp866(const std::string& utf8_text);

// UTF-8 as CP1251 bytes, the ANSI code page of the default PC, through iconv.
std::string cp1251(const std::string& utf8_text);

#endif
