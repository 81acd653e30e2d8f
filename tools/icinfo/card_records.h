// Layouts of the card records that icinfo reads. The drivers carry them unchanged, so every
// multi-byte number is little-endian whatever the host, and fields are read byte by byte.
#ifndef ICINFO_CARD_RECORDS_H
#define ICINFO_CARD_RECORDS_H

#include <cstddef>
#include <cstdint>

constexpr std::size_t kTextFieldSize = 32;
constexpr std::size_t kAumIdSize = 8;

// device_id_data
constexpr std::size_t kDeviceIdSize = 47;
constexpr std::size_t kDeviceSerial = 0;
constexpr std::size_t kDeviceProductionTime = 2;
constexpr std::size_t kDeviceProductionDate = 4;
constexpr std::size_t kDeviceInstallationTime = 8;
constexpr std::size_t kDeviceInstallationDate = 10;
constexpr std::size_t kDeviceStatus = 14;
constexpr std::size_t kDeviceIdBytes = 15;
constexpr std::size_t kDeviceIdBytesSize = 32;

// The four text fields that the main log, the user database and the current user share.
constexpr std::size_t kLastName = 8;
constexpr std::size_t kFirstName = 40;
constexpr std::size_t kFathersName = 72;
constexpr std::size_t kLogin = 104;

// mainlog_record
constexpr std::size_t kMainLogRecordSize = 162;
constexpr std::size_t kMainLogTime = 136;
constexpr std::size_t kMainLogDate = 138;
constexpr std::size_t kMainLogCode = 142;
constexpr std::size_t kMainLogSession = 144;
constexpr std::size_t kMainLogParams = 146;

// integritylog_record
constexpr std::size_t kIntegrityLogRecordSize = 6;
constexpr std::size_t kIntegrityLogSession = 0;
constexpr std::size_t kIntegrityLogCode = 2;
constexpr std::size_t kIntegrityLogObject = 4;

// userdb_rec, and the request buffer that carries it behind the record number
constexpr std::size_t kUserDbRecordSize = 180;
constexpr std::size_t kUserDbRequestSize = 2 + kUserDbRecordSize;
constexpr std::size_t kUserDbRole = 136;
constexpr std::size_t kUserDbInitDate = 138;
constexpr std::size_t kUserDbPasswordDays = 142;
constexpr std::size_t kUserDbPasswordCount = 144;
constexpr std::size_t kUserDbIkDays = 146;
constexpr uint16_t kRoleUser = 0xBEAF;
constexpr uint16_t kRoleAdministrator = 0xDEAF;

// cur_userinfo_rec, as far as icinfo reads it
constexpr std::size_t kCurrentUserSize = 146;
constexpr std::size_t kCurrentUserLogons = 138;
constexpr std::size_t kCurrentUserFailedLogons = 140;
constexpr std::size_t kCurrentUserBlocked = 142;
constexpr std::size_t kCurrentUserAdministrator = 143;
constexpr std::size_t kCurrentUserMayChangePassword = 144;
constexpr std::size_t kCurrentUserAutologon = 145;
constexpr uint8_t kFlagOn = 'K';

// log_seek_req
constexpr std::size_t kLogSeekRequestSize = 4;
constexpr uint16_t kSeekFromCurrent = 1;
constexpr uint16_t kSeekFromEnd = 2;

inline uint16_t read_u16(const uint8_t* record, std::size_t offset) {
    return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
}

inline uint32_t read_u32(const uint8_t* record, std::size_t offset) {
    return static_cast<uint32_t>(read_u16(record, offset)) |
           static_cast<uint32_t>(read_u16(record, offset + 2)) << 16;
}

inline void write_u16(uint8_t* record, std::size_t offset, uint16_t value) {
    record[offset] = static_cast<uint8_t>(value);
    record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

#endif
