/*
 * Runs the card's commands. execute looks up the code in the handler table and refuses codes that
 * have no handler or are on the settings' disabled list. Otherwise it calls the handler with the
 * parameter bytes, and the handler returns an Answer: a status, reply bytes, and the length of a
 * data phase to expect. For write_data commands, accept_data later hands that phase's bytes to the
 * handler's take_data. command_kind tells the caller how each code is answered. Each handler
 * checks Firmware settings in a fixed order, so the first failing check decides the status.
 */
#include "firmware.hpp"

#include "records.hpp"
#include "wire.hpp"

#include <algorithm>

namespace card_model {

namespace {

using namespace wire;

// Little-endian. A field that runs past the end of the parameters reads as 0, so {0x34, 0x12}
// gives 0x1234 and a one-byte parameter gives 0.
uint16_t u16_at(const Bytes& b, size_t at) {
    return at + 1 < b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0;
}

uint32_t u32_at(const Bytes& b, size_t at) {
    // The low half comes first. Missing bytes read as zero in their half.
    return static_cast<uint32_t>(u16_at(b, at) | static_cast<uint32_t>(u16_at(b, at + 2)) << 16);
}

Bytes u16_bytes(uint16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

Bytes u32_bytes(uint32_t v) {
    Bytes b = u16_bytes(static_cast<uint16_t>(v));
    const Bytes high = u16_bytes(static_cast<uint16_t>(v >> 16));
    b.insert(b.end(), high.begin(), high.end());
    return b;
}

// A data length of 0 means no data phase follows.
Answer refuse(uint16_t status) {
    return Answer{status, {}, 0};
}
Answer reply(Bytes bytes) {
    return Answer{status_ok, std::move(bytes), 0};
}

// Both conditions are needed: a user must be logged on and must hold the administrator flag.
bool is_administrator(const Firmware& fw) {
    return fw.current.slot && fw.current.administrator;
}

// --- tests and identification ---

Answer test_hrng(Firmware& fw, const Bytes& p) {
    // Empty parameters give letter 0 and are refused as invalid.
    const uint8_t letter = p.empty() ? 0 : p[0];
    if (letter != 'K' && letter != '*' && letter != 'a')
        return refuse(status_invalid_param);
    if (fw.settings.hrng_test_fails)
        return refuse(status_device_error);
    return reply({});
}

Answer test_command_route(Firmware& fw, const Bytes& p) {
    if (fw.settings.route_test_fails)
        return refuse(status_device_error);
    // Echoes at most route_test_size bytes with each one inverted, so 0x0F comes back as 0xF0.
    // Longer parameters are cut.
    Bytes out(p.begin(), p.begin() + std::min(p.size(), route_test_size));
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(~b);
    return reply(out);
}

Answer read_device_id(Firmware& fw, const Bytes&) {
    return reply(encode(fw.device));
}

// --- logs ---

// Origin 0 counts from the read position, 1 from the first record, 2 from the end; the result
// stays within the log.
template <class Record> Answer seek(Firmware& fw, Log<Record>& log, const Bytes& p) {
    if (!fw.settings.log_access_permitted)
        return refuse(status_wrong_mode);
    // The offset is signed, so 0xFFFD moves back three records.
    const auto offset = static_cast<int16_t>(u16_at(p, 0));
    const uint16_t origin = u16_at(p, 2);
    if (origin > 2)
        return refuse(status_invalid_param);
    const long count = static_cast<long>(log.records.size());
    // With 8 records, origin 2 and offset −3 give 5. From position 6, offset +4 gives 10, which is
    // clamped to 8, the end of the log.
    const long base = origin == 0 ? log.position : origin == 1 ? 0 : count;
    // The upper bound is capped at 0xFFFF, so the position always fits its 16-bit field. A
    // position equal to the record count means the end.
    log.position = static_cast<uint16_t>(std::clamp(base + offset, 0L, std::min(count, 0xFFFFL)));
    return reply(u16_bytes(log.position));
}

template <class Record> Answer read_next(Firmware& fw, Log<Record>& log) {
    if (!fw.settings.log_access_permitted)
        return refuse(status_wrong_mode);
    if (fw.settings.nv_memory_error)
        return refuse(status_device_error);
    if (log.position >= log.records.size())
        return refuse(status_end_of_log);
    // The post-increment moves the read position forward only after a record is answered. A
    // refusal leaves it in place.
    return reply(encode(log.records[log.position++]));
}

Answer mainlog_seek(Firmware& fw, const Bytes& p) {
    return seek(fw, fw.main_log, p);
}
Answer mainlog_read(Firmware& fw, const Bytes&) {
    return read_next(fw, fw.main_log);
}
Answer integritylog_seek(Firmware& fw, const Bytes& p) {
    return seek(fw, fw.integrity_log, p);
}
Answer integritylog_read(Firmware& fw, const Bytes&) {
    return read_next(fw, fw.integrity_log);
}

// --- users ---

Answer read_current_user(Firmware& fw, const Bytes&) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    if (!fw.current.slot)
        return refuse(status_not_os_mode);
    if (fw.settings.nv_memory_error)
        return refuse(status_device_error);
    // users.at throws if the current slot is past the user table.
    return reply(encode_current_user(fw.current, fw.users.at(*fw.current.slot)));
}

Answer read_userdb(Firmware& fw, const Bytes& p) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    if (!fw.settings.userdb_read_permitted)
        return refuse(status_not_os_mode);
    if (!is_administrator(fw))
        return refuse(status_not_admin);
    const uint16_t slot = u16_at(p, 0);
    // The length is checked on its own because a missing slot reads as 0, which is a valid slot.
    if (p.size() < 2 || slot >= fw.users.size())
        return refuse(status_invalid_param);
    if (fw.settings.nv_memory_error)
        return refuse(status_device_error);
    const UserRecord& user = fw.users[slot];
    // A free slot answers userdb_rec_size zero bytes instead of a refusal.
    return reply(user.is_free() ? Bytes(userdb_rec_size, 0) : encode(user));
}

// --- iButton ---

std::optional<uint16_t> reader_refusal(const Firmware& fw) {
    // A reader fault takes precedence over the medium. An absent medium is reported only when the
    // reader is fine.
    switch (fw.ibutton.reader) {
    case Reader::no_link:
        return status_no_reader_link;
    case Reader::bus_short:
        return status_one_wire_short;
    case Reader::wrong_medium:
        return status_wrong_medium_type;
    case Reader::crc_error:
        return status_medium_crc_error;
    case Reader::io_error:
        return status_ibutton_io_error;
    case Reader::ok:
        break;
    }
    if (fw.ibutton.medium == Medium::none)
        return status_aum_not_connected;
    return std::nullopt;
}

std::optional<uint16_t> registered_slot(const Firmware& fw, const AumId& id) {
    for (size_t i = 0; i < fw.users.size(); ++i) {
        // Free slots are skipped and the first matching slot wins.
        if (!fw.users[i].is_free() && fw.users[i].aum_id == id)
            return static_cast<uint16_t>(i);
    }
    return std::nullopt;
}

Answer check_user_aum(Firmware& fw, const Bytes&) {
    if (auto refusal = reader_refusal(fw))
        return refuse(*refusal);
    if (fw.settings.memory_error)
        return refuse(status_no_memory);
    if (fw.settings.nv_memory_error)
        return refuse(status_device_error);
    // A CDM is refused before the general "not an AUM" check, so it gets its own status.
    if (fw.ibutton.medium == Medium::cdm)
        return refuse(status_medium_is_cdm);
    if (fw.ibutton.medium != Medium::aum)
        return refuse(status_not_aum);
    const auto slot = registered_slot(fw, fw.ibutton.id_sn);
    if (!slot)
        return refuse(status_aum_not_registered);
    // An AUM registered to another slot counts as a replaced AUM. If no one is logged on, every
    // registered AUM does.
    if (slot != fw.current.slot)
        return refuse(status_aum_replaced);
    if (!fw.current.autologon)
        return refuse(status_wrong_mode);
    return reply({});
}

Answer read_ibutton_id(Firmware& fw, const Bytes&) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    if (auto refusal = reader_refusal(fw))
        return refuse(*refusal);
    return reply(Bytes(fw.ibutton.id_sn.begin(), fw.ibutton.id_sn.end()));
}

// Pages of an authentication medium are the card's own: only another iButton's are open.
std::optional<uint16_t> page_refusal(const Firmware& fw, uint16_t page) {
    if (!fw.settings.mode_ok)
        return status_wrong_mode;
    if (auto refusal = reader_refusal(fw))
        return refusal;
    if (fw.settings.memory_error)
        return status_no_memory;
    if (fw.settings.nv_memory_error)
        return status_device_error;
    if (fw.ibutton.medium == Medium::cdm)
        return status_medium_is_cdm;
    if (fw.ibutton.medium == Medium::aum) {
        const auto slot = registered_slot(fw, fw.ibutton.id_sn);
        if (!slot)
            return status_aum_not_registered;
        // The current user's AUM gets its own status. Any other registered AUM is refused as not
        // an AUM.
        return slot == fw.current.slot ? status_aum_of_current_user : status_not_aum;
    }
    // The page range is checked last, after every reader and medium check.
    if (page >= ibutton_pages)
        return status_ibutton_io_error;
    return std::nullopt;
}

Answer read_ibutton_page(Firmware& fw, const Bytes& p) {
    const uint16_t page = u16_at(p, 0);
    if (auto refusal = page_refusal(fw, page))
        return refuse(*refusal);
    const auto& bytes = fw.ibutton.pages[page];
    return reply(Bytes(bytes.begin(), bytes.end()));
}

Answer write_ibutton_page(Firmware& fw, const Bytes& p) {
    // The length is checked before any mode or reader check, so short parameters are answered as
    // invalid whatever the reader state.
    if (p.size() < 2 + ibutton_page_size)
        return refuse(status_invalid_param);
    const uint16_t page = u16_at(p, 0);
    if (auto refusal = page_refusal(fw, page))
        return refuse(*refusal);
    // Page bytes follow the 2-byte page number, and bytes past one page are ignored.
    std::copy(p.begin() + 2, p.begin() + 2 + ibutton_page_size, fw.ibutton.pages[page].begin());
    return reply({});
}

// --- list locations ---

ListLocation* list_of(Firmware& fw, const Bytes& p) {
    if (p.empty())
        return nullptr;
    // 'K' selects the file list and '*' the registry list. Any other first byte gives no list.
    if (p[0] == 'K')
        return &fw.file_list;
    if (p[0] == '*')
        return &fw.registry_list;
    return nullptr;
}

// Checks run in this order: mode, OS mode, administrator, the given permission, then the two
// memory faults.
std::optional<uint16_t> list_refusal(const Firmware& fw, bool permitted) {
    if (!fw.settings.mode_ok)
        return status_wrong_mode;
    if (!fw.settings.os_mode)
        return status_not_os_mode;
    if (!is_administrator(fw))
        return status_not_admin;
    if (!permitted)
        return status_not_permitted;
    if (fw.settings.memory_error)
        return status_no_memory;
    if (fw.settings.nv_memory_error)
        return status_device_error;
    return std::nullopt;
}

Answer get_list_location(Firmware& fw, const Bytes& p) {
    if (auto refusal = list_refusal(fw, fw.settings.list_read_permitted))
        return refuse(*refusal);
    const ListLocation* list = list_of(fw, p);
    if (!list)
        return refuse(status_invalid_param);
    return reply(encode(*list));
}

Answer set_list_location(Firmware& fw, const Bytes& p) {
    if (auto refusal = list_refusal(fw, fw.settings.list_write_permitted))
        return refuse(*refusal);
    if (!list_of(fw, p))
        return refuse(status_invalid_param);
    // Nothing is stored yet. The answer asks for a data phase of integrity_control_params_size
    // bytes, and the list changes only when store_list_location receives that data.
    return Answer{status_ok, {}, integrity_control_params_size};
}

// Replaces the selected list with the decoded data. The status is always status_ok.
uint16_t store_list_location(Firmware& fw, const Bytes& p, const Bytes& data) {
    *list_of(fw, p) = decode_list_location(data);
    return status_ok;
}

// --- OS integrity ---

constexpr uint32_t max_period_seconds = 86400;
constexpr uint16_t max_update_entries = 64;

Answer set_os_integrity(Firmware& fw, const Bytes& p) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    const uint32_t period = u32_at(p, 0);
    const uint32_t reserve = u32_at(p, 4);
    // The length is checked after reading because missing bytes read as 0. The period must lie
    // between 1 and 86400 seconds.
    if (p.size() < 8 || period == 0 || period > max_period_seconds)
        return refuse(status_invalid_param);
    // With a capacity of 100 and a reserve of 30, the answer is 70.
    if (reserve > fw.settings.os_integrity_capacity)
        return refuse(status_no_space);
    OsIntegrity& os = fw.os_integrity;
    os.configured = true;
    os.period = period;
    os.reserved = reserve;
    // Configuring again drops every entry stored earlier.
    os.entries.clear();
    // The answer is the number of entries still free.
    return reply(u32_bytes(fw.settings.os_integrity_capacity - reserve));
}

Answer update_os_integrity(Firmware& fw, const Bytes& p) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    const uint16_t count = u16_at(p, 0);
    // A request for more than 64 entries is refused as too large before the capacity is checked.
    // Entries are accepted even if no parameters have been set.
    if (count > max_update_entries)
        return refuse(status_request_too_large);
    if (count > fw.settings.os_integrity_capacity || fw.settings.memory_error)
        return refuse(status_no_memory);
    // The data phase asks for count × os_integrity_entry_size bytes. A count of 0 asks for no
    // data.
    return Answer{status_ok, {}, count * os_integrity_entry_size};
}

uint16_t store_os_integrity(Firmware& fw, const Bytes&, const Bytes& data) {
    auto& entries = fw.os_integrity.entries;
    entries.clear();
    // Only whole entries are kept, and trailing bytes shorter than one entry are dropped. Each
    // call replaces the whole list.
    for (size_t at = 0; at + os_integrity_entry_size <= data.size();
         at += os_integrity_entry_size) {
        std::array<uint8_t, 8> entry{};
        std::copy(data.begin() + at, data.begin() + at + os_integrity_entry_size, entry.begin());
        entries.push_back(entry);
    }
    return status_ok;
}

Answer os_integrity_cmd2(Firmware& fw, const Bytes&) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    if (!is_administrator(fw))
        return refuse(status_not_admin);
    // Counts successful runs only, so a refusal leaves the counter as it was.
    ++fw.os_integrity.cmd2_runs;
    return reply({});
}

// Answers 0x0014 while no OS integrity parameters have been set.
Answer os_integrity_cmd3(Firmware& fw, const Bytes&) {
    if (!fw.settings.mode_ok)
        return refuse(status_wrong_mode);
    if (!is_administrator(fw))
        return refuse(status_not_admin);
    if (!fw.os_integrity.configured)
        return refuse(status_0014);
    ++fw.os_integrity.cmd3_runs;
    return reply({});
}

// take_data is null for each command without a data phase. For those, accept_data answers
// invalid_param.
struct Handler {
    uint16_t code;
    Kind kind;
    Answer (*run)(Firmware&, const Bytes&);
    uint16_t (*take_data)(Firmware&, const Bytes&, const Bytes&);
};

// Searched in order and the first matching code wins, so a duplicate code later in the table would
// never run.
const Handler handlers[] = {
    {cmd_test_hrng, Kind::short_reply, test_hrng, nullptr},
    {cmd_test_command_route, Kind::short_reply, test_command_route, nullptr},
    {cmd_get_integrity_control_params, Kind::read_stream, get_list_location, nullptr},
    {cmd_set_integrity_control_params, Kind::write_data, set_list_location, store_list_location},
    {cmd_mainlog_seek_record, Kind::short_reply, mainlog_seek, nullptr},
    {cmd_mainlog_read_record, Kind::read_stream, mainlog_read, nullptr},
    {cmd_integritylog_seek_record, Kind::short_reply, integritylog_seek, nullptr},
    {cmd_integritylog_read_record, Kind::short_reply, integritylog_read, nullptr},
    {cmd_read_cur_userinfo_rec, Kind::read_stream, read_current_user, nullptr},
    {cmd_read_device_id_data, Kind::short_reply, read_device_id, nullptr},
    {cmd_check_authenticated_user_aum, Kind::short_reply, check_user_aum, nullptr},
    {cmd_read_ibutton_id_sn, Kind::short_reply, read_ibutton_id, nullptr},
    {cmd_read_ibutton_page, Kind::short_reply, read_ibutton_page, nullptr},
    {cmd_write_ibutton_page, Kind::short_reply, write_ibutton_page, nullptr},
    {cmd_read_userdb_rec, Kind::read_stream, read_userdb, nullptr},
    {cmd_set_os_integrity_params, Kind::short_reply, set_os_integrity, nullptr},
    {cmd_update_os_integrity_params, Kind::write_data, update_os_integrity, store_os_integrity},
    {cmd_os_integrity_cmd2, Kind::short_reply, os_integrity_cmd2, nullptr},
    {cmd_os_integrity_cmd3, Kind::short_reply, os_integrity_cmd3, nullptr},
};

const Handler* find_handler(uint16_t code) {
    for (const Handler& h : handlers) {
        if (h.code == code)
            return &h;
    }
    return nullptr;
}

bool disabled(const Firmware& fw, uint16_t code) {
    const auto& list = fw.settings.disabled_handlers;
    return std::find(list.begin(), list.end(), code) != list.end();
}

} // namespace

Kind command_kind(uint16_t code) {
    const Handler* h = find_handler(code);
    // An unknown code is answered as a short reply, matching the refusal execute gives it.
    return h ? h->kind : Kind::short_reply;
}

// A code without a handler is answered as a disabled handler.
Answer execute(Firmware& fw, uint16_t code, const Bytes& params) {
    const Handler* h = find_handler(code);
    if (!h || disabled(fw, code))
        return refuse(status_handler_disabled);
    return h->run(fw, params);
}

uint16_t accept_data(Firmware& fw, uint16_t code, const Bytes& params, const Bytes& data) {
    const Handler* h = find_handler(code);
    // Data for a code with no handler, or for a handler without a data phase, is refused as an
    // invalid parameter.
    return h && h->take_data ? h->take_data(fw, params, data) : uint16_t{status_invalid_param};
}

} // namespace card_model
