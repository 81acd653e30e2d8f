// The eight read requests of icinfo. Each opens the control device for one buffered control
// request, closes it again and turns the card's answer into values for the reports; a failed
// request writes its message (to console.out) and returns failure. Nothing is retried.
#ifndef ICINFO_CARD_REQUESTS_H
#define ICINFO_CARD_REQUESTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "card_records.h"
#include "console.h"

using AumId = std::array<uint8_t, kAumIdSize>;
using DeviceId = std::array<uint8_t, kDeviceIdSize>; // device_id_data as the card sent it

// The four text fields of a person, converted to the console's character set.
struct PersonNames {
    std::string last_name;
    std::string first_name;
    std::string fathers_name;
    std::string login;
};

struct CurrentUserInfo {
    AumId aum_id{};
    PersonNames names;
    unsigned logons = 0;
    unsigned failed_logons = 0;
    std::string blocked; // the catalogue's "YES" or "NO", as the four below
    std::string administrator;
    std::string may_change_password;
    std::string autologon;
};

struct MainLogEntry {
    AumId aum_id{};
    PersonNames names;
    unsigned minutes = 0, hours = 0, day = 0, month = 0, year = 0;
    std::string message; // formatted, wrapped and converted
    unsigned session = 0;
};

// The user's password is never read out of the record.
struct UserDbEntry {
    AumId aum_id{};
    PersonNames names;
    std::string role;
    unsigned day = 0, month = 0, year = 0;
    unsigned password_days = 0;
    unsigned password_count = 0;
    unsigned ik_days = 0;
};

// The log's position after the seek (the record count for (0, kSeekFromEnd)), or -1.
int seek_main_log(int16_t offset, uint16_t origin, Console& console);
int seek_integrity_log(int16_t offset, uint16_t origin, Console& console);

bool read_device_id(DeviceId& id, Console& console);
bool read_main_log_record(MainLogEntry& entry, std::size_t wrap_width, Console& console);
bool read_integrity_log_record(std::string& message, std::size_t wrap_width, Console& console);
bool read_current_user(CurrentUserInfo& user, Console& console);
bool read_user_db_record(uint16_t number, UserDbEntry& entry, Console& console);

// The answer comes back in answer instead of being printed; only the open failure is written.
bool check_attached_aum(std::string& answer, Console& console);

#endif
