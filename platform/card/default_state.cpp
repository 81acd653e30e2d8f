// A fresh card: identified, three users, the administrator logged on with his AUM attached.
#include "cp866.hpp"
#include "defaults.hpp"

#include <algorithm>
#include <stdexcept>

namespace card_model {

// Throws std::invalid_argument when the text is not valid UTF-8, holds a character outside CP866,
// or is longer than the field. A shorter text leaves the rest of the zero-initialized field as
// zero bytes. For example, "Ольга" becomes five CP866 bytes followed by zeros.
Text text(const std::string& utf8) {
    const auto cp866 = utf8_to_cp866(utf8);
    Text t{};
    if (!cp866 || cp866->size() > t.size())
        throw std::invalid_argument("not a card text field: " + utf8);
    std::copy(cp866->begin(), cp866->end(), t.begin());
    return t;
}

namespace {

struct DefaultUser {
    AumId aum_id;
    const char* last;
    const char* first;
    const char* father;
    const char* login;
    uint16_t role;
    Date initialized;
    uint16_t password_days;
    uint16_t password_count;
    uint16_t ik_days;
};

// Rows are in slot order: the first is the administrator that default_firmware logs on, in slot 0.
// Every name and login must fit a Text field in CP866, or default_users throws.
const DefaultUser users[] = {
    {{0x0C, 0x3A, 0x51, 0x7E, 0x10, 0x00, 0x00, 0x9B},
     "Корнилов",
     "Андрей",
     "Викторович",
     "akornilov",
     role_administrator,
     {2, 9, 2019},
     90,
     500,
     365},
    {{0x0C, 0x44, 0x19, 0x02, 0x11, 0x00, 0x00, 0x3E},
     "Лебедева",
     "Ольга",
     "Сергеевна",
     "olebedeva",
     role_user,
     {3, 9, 2019},
     60,
     300,
     365},
    {{0x0C, 0x8F, 0x27, 0xC4, 0x11, 0x00, 0x00, 0xD2},
     "Pavlov",
     "Igor",
     "Nikolaevich",
     "ipavlov",
     role_user,
     {15, 1, 2020},
     30,
     100,
     180},
};

} // namespace

// The names are converted again on each call. No list is kept between calls.
std::vector<UserRecord> default_users() {
    std::vector<UserRecord> out;
    for (const DefaultUser& d : users) {
        UserRecord u;
        u.aum_id = d.aum_id;
        u.names = Names{text(d.last), text(d.first), text(d.father), text(d.login)};
        u.role = d.role;
        u.aum_initialized = d.initialized;
        u.password_expiry_days = d.password_days;
        u.password_expiry_count = d.password_count;
        u.ik_expiry_days = d.ik_days;
        out.push_back(u);
    }
    return out;
}

Firmware default_firmware() {
    Firmware fw;
    fw.device.serial = 1042;
    fw.device.produced_time = Time{30, 14};
    fw.device.produced_date = Date{12, 3, 2019};
    fw.device.installed_time = Time{15, 9};
    fw.device.installed_date = Date{2, 9, 2019};
    fw.device.status_letter = 'K';
    // Byte i of the device id is 0xA0 + i, so the bytes run 0xA0, 0xA1, and so on.
    for (size_t i = 0; i < fw.device.device_id.size(); ++i)
        fw.device.device_id[i] = static_cast<uint8_t>(0xA0 + i);

    const std::vector<UserRecord> occupied = default_users();
    // Fills the first slots in order. The slots after the default users keep their
    // default-constructed records.
    std::copy(occupied.begin(), occupied.end(), fw.users.begin());

    // Slot 0 together with the administrator flag is what the firmware's is_administrator check
    // looks for.
    fw.current.slot = 0;
    fw.current.aum_type = aum_type_administrator;
    fw.current.successful_logons = 27;
    fw.current.failed_logons = 2;
    fw.current.administrator = true;
    fw.current.manual_password_change = true;
    fw.current.autologon = true;

    fw.ibutton.medium = Medium::aum;
    // The attached iButton carries slot 0's AUM id. check_user_aum therefore finds it registered
    // to the current user and, with autologon set, succeeds.
    fw.ibutton.id_sn = occupied[0].aum_id;

    fw.main_log.records = default_main_log();
    fw.integrity_log.records = default_integrity_log();
    return fw;
}

} // namespace card_model
