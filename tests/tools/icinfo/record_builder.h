// Test records of the two logs, and readers of the tools' output (code_set_text.hpp).
#ifndef TESTS_ICINFO_RECORD_BUILDER_H
#define TESTS_ICINFO_RECORD_BUILDER_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "card_records.h"
#include "code_set_text.hpp"

using MainRecord = std::array<uint8_t, kMainLogRecordSize>;
using IntegrityRecord = std::array<uint8_t, kIntegrityLogRecordSize>;

// A main-log record with the event code, the session and the parameter bytes from offset 146.
MainRecord main_record(uint16_t code, uint16_t session = 0,
                       std::initializer_list<uint8_t> params = {});

IntegrityRecord integrity_record(uint16_t code, uint16_t session, uint16_t object);

#endif
