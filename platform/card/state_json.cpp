/*
 * Converts each part of Firmware to and from the JSON object of its state file: one writer and,
 * for most parts, one reader per file, built from private per-section helpers. Writers assemble
 * nested objects through the json_fields helpers; readers parse the whole text of a TextSource and
 * assign the result into Firmware, section by section. Missing keys throw through at(), and
 * malformed or out-of-range values throw from the helpers or from explicit checks here. Settings
 * alone tolerates absent keys and keeps defaults; log records are written here, while of the logs
 * only the read positions are read back.
 */
#include "state_json.hpp"

#include "json_fields.hpp"

#include <map>

namespace card_model::state_json {

namespace {

using namespace json_fields;

// --- device identification, settings and OS integrity values ---

json device_json(const DeviceId& d) {
    // Dates and times are grouped under "produced" and "installed", and status_letter is stored as
    // a one-character string.
    return json{{"serial", d.serial},
                {"produced", {{"date", date(d.produced_date)}, {"time", time(d.produced_time)}}},
                {"installed", {{"date", date(d.installed_date)}, {"time", time(d.installed_time)}}},
                {"status_letter", std::string(1, static_cast<char>(d.status_letter))},
                {"device_id", hex(d.device_id)}};
}

DeviceId device_from(const json& j) {
    DeviceId d;
    d.serial = number<uint16_t>(j.at("serial"));
    d.produced_date = undate(j.at("produced").at("date"));
    d.produced_time = untime(j.at("produced").at("time"));
    d.installed_date = undate(j.at("installed").at("date"));
    d.installed_time = untime(j.at("installed").at("time"));
    const std::string letter = j.at("status_letter").get<std::string>();
    // Only exactly one character is accepted; its byte value becomes status_letter.
    if (letter.size() != 1)
        throw std::invalid_argument("status_letter is one character");
    d.status_letter = static_cast<uint8_t>(letter[0]);
    d.device_id = unhex<32>(j.at("device_id"));
    return d;
}

json settings_json(const Settings& s) {
    json disabled = json::array();
    for (uint16_t c : s.disabled_handlers)
        disabled.push_back(code(c));
    return json{{"mode_ok", s.mode_ok},
                {"os_mode", s.os_mode},
                {"list_read_permitted", s.list_read_permitted},
                {"list_write_permitted", s.list_write_permitted},
                {"log_access_permitted", s.log_access_permitted},
                {"userdb_read_permitted", s.userdb_read_permitted},
                {"nv_memory_error", s.nv_memory_error},
                {"memory_error", s.memory_error},
                {"hrng_test_fails", s.hrng_test_fails},
                {"route_test_fails", s.route_test_fails},
                {"disabled_handlers", disabled},
                {"os_integrity_capacity", s.os_integrity_capacity}};
}

// Settings missing from an older folder keep their defaults.
Settings settings_from(const json& j) {
    Settings s;
    // value() falls back only when the key is absent; a present key of the wrong JSON type still
    // throws.
    s.mode_ok = j.value("mode_ok", s.mode_ok);
    s.os_mode = j.value("os_mode", s.os_mode);
    s.list_read_permitted = j.value("list_read_permitted", s.list_read_permitted);
    s.list_write_permitted = j.value("list_write_permitted", s.list_write_permitted);
    s.log_access_permitted = j.value("log_access_permitted", s.log_access_permitted);
    s.userdb_read_permitted = j.value("userdb_read_permitted", s.userdb_read_permitted);
    s.nv_memory_error = j.value("nv_memory_error", s.nv_memory_error);
    s.memory_error = j.value("memory_error", s.memory_error);
    s.hrng_test_fails = j.value("hrng_test_fails", s.hrng_test_fails);
    s.route_test_fails = j.value("route_test_fails", s.route_test_fails);
    // Entries are appended to whatever a default Settings holds; a missing array adds nothing.
    for (const json& c : j.value("disabled_handlers", json::array()))
        s.disabled_handlers.push_back(uncode(c));
    s.os_integrity_capacity =
        optional_number<uint32_t>(j, "os_integrity_capacity", s.os_integrity_capacity);
    return s;
}

json os_integrity_json(const OsIntegrity& o) {
    json entries = json::array();
    for (const auto& e : o.entries)
        entries.push_back(hex(e));
    return json{{"configured", o.configured}, {"period", o.period},
                {"reserved", o.reserved},     {"entries", entries},
                {"cmd2_runs", o.cmd2_runs},   {"cmd3_runs", o.cmd3_runs}};
}

OsIntegrity os_integrity_from(const json& j) {
    OsIntegrity o;
    o.configured = j.at("configured").get<bool>();
    o.period = number<uint32_t>(j.at("period"));
    o.reserved = number<uint32_t>(j.at("reserved"));
    // Any number of entries is accepted here, each decoded by unhex<8>.
    for (const json& e : j.at("entries"))
        o.entries.push_back(unhex<8>(e));
    o.cmd2_runs = number<uint32_t>(j.at("cmd2_runs"));
    o.cmd3_runs = number<uint32_t>(j.at("cmd3_runs"));
    return o;
}

// --- users ---

json user_json(size_t slot, const UserRecord& u) {
    // The slot index is written with each user so free slots can be left out; update merges the
    // name fields into the same flat object.
    json j{{"slot", slot}, {"aum_id", hex(u.aum_id)}};
    j.update(names(u.names));
    j.update(json{{"role", code(u.role)},
                  {"aum_initialized", date(u.aum_initialized)},
                  {"password_expiry_days", u.password_expiry_days},
                  {"password_expiry_count", u.password_expiry_count},
                  {"ik_expiry_days", u.ik_expiry_days},
                  {"password", text(u.password)}});
    return j;
}

UserRecord user_from(const json& j) {
    UserRecord u;
    u.aum_id = unhex<8>(j.at("aum_id"));
    // The names are read from the whole user object because user_json merged them in flat.
    u.names = unnames(j);
    u.role = uncode(j.at("role"));
    u.aum_initialized = undate(j.at("aum_initialized"));
    u.password_expiry_days = number<uint16_t>(j.at("password_expiry_days"));
    u.password_expiry_count = number<uint16_t>(j.at("password_expiry_count"));
    u.ik_expiry_days = number<uint16_t>(j.at("ik_expiry_days"));
    u.password = untext<32>(j.at("password"));
    return u;
}

json current_json(const CurrentUser& c) {
    // A current user with no slot is written as null.
    return json{{"slot", c.slot ? json(*c.slot) : json(nullptr)},
                {"aum_type", code(c.aum_type)},
                {"successful_logons", c.successful_logons},
                {"failed_logons", c.failed_logons},
                {"blocked", c.blocked},
                {"administrator", c.administrator},
                {"manual_password_change", c.manual_password_change},
                {"autologon", c.autologon}};
}

CurrentUser current_from(const json& j, size_t slots) {
    CurrentUser c;
    if (!j.at("slot").is_null()) {
        c.slot = number<uint16_t>(j.at("slot"));
        // With 5 slots, slot 4 is accepted and slot 5 throws.
        if (*c.slot >= slots)
            throw std::invalid_argument("current user slot out of range");
    }
    c.aum_type = uncode(j.at("aum_type"));
    c.successful_logons = number<uint16_t>(j.at("successful_logons"));
    c.failed_logons = number<uint16_t>(j.at("failed_logons"));
    c.blocked = j.at("blocked").get<bool>();
    c.administrator = j.at("administrator").get<bool>();
    c.manual_password_change = j.at("manual_password_change").get<bool>();
    c.autologon = j.at("autologon").get<bool>();
    return c;
}

// --- iButton ---

const std::map<Reader, std::string> reader_names = {{Reader::ok, "ok"},
                                                    {Reader::no_link, "no_link"},
                                                    {Reader::bus_short, "bus_short"},
                                                    {Reader::wrong_medium, "wrong_medium"},
                                                    {Reader::crc_error, "crc_error"},
                                                    {Reader::io_error, "io_error"}};
// Each enum value maps to the text written in the file; the writers' at() throws for a value
// missing from these maps.
const std::map<Medium, std::string> medium_names = {
    {Medium::none, "none"}, {Medium::aum, "aum"}, {Medium::cdm, "cdm"}, {Medium::other, "other"}};

template <class E> E enum_from(const std::map<E, std::string>& names, const json& j) {
    const std::string s = j.get<std::string>();
    // The maps are keyed by enum, so a name is found by walking every entry; an unknown name
    // throws.
    for (const auto& [value, name] : names) {
        if (name == s)
            return value;
    }
    throw std::invalid_argument("unknown value: " + s);
}

json ibutton_json(const IButton& b) {
    json pages = json::array();
    for (const auto& p : b.pages)
        pages.push_back(hex(p));
    return json{{"reader", reader_names.at(b.reader)},
                {"medium", medium_names.at(b.medium)},
                {"id_sn", hex(b.id_sn)},
                {"pages", pages}};
}

IButton ibutton_from(const json& j) {
    IButton b;
    b.reader = enum_from(reader_names, j.at("reader"));
    b.medium = enum_from(medium_names, j.at("medium"));
    b.id_sn = unhex<8>(j.at("id_sn"));
    const json& pages = j.at("pages");
    // The page array must have exactly as many entries as the fixed pages array, or nothing is
    // decoded.
    if (pages.size() != b.pages.size())
        throw std::invalid_argument("wrong number of iButton pages");
    for (size_t i = 0; i < b.pages.size(); ++i)
        b.pages[i] = unhex<32>(pages[i]);
    return b;
}

// --- logs ---

json record_json(const MainLogRecord& r) {
    json j{{"aum_id", hex(r.aum_id)}};
    j.update(names(r.names));
    j.update(json{{"date", date(r.date)},
                  {"time", time(r.time)},
                  {"event", code(r.event)},
                  {"session", r.session},
                  {"params", hex(r.params)}});
    return j;
}

json record_json(const IntegrityLogRecord& r) {
    return json{{"session", r.session}, {"event", code(r.event)}, {"object", code(r.object)}};
}

// Only the records go into a log's file; its read position is kept in read_positions.json.
template <class Record> json log_json(const Log<Record>& log) {
    json records = json::array();
    for (const Record& r : log.records)
        records.push_back(record_json(r));
    return json{{"records", records}};
}

// --- list locations ---

// The serial number reads as a number: most significant byte first.
json list_json(const ListLocation& l) {
    std::array<uint8_t, 8> serial{};
    for (size_t i = 0; i < serial.size(); ++i)
        serial[i] = static_cast<uint8_t>(l.fs_serial >> (56 - 8 * i));
    return json{{"fs_type", l.fs_type},
                {"fs_codepage", l.fs_codepage},
                {"fs_serial", hex(serial)},
                {"file_path", text(l.file_path)}};
}

ListLocation list_from(const json& j) {
    ListLocation l;
    l.fs_type = number<uint8_t>(j.at("fs_type"));
    l.fs_codepage = number<uint8_t>(j.at("fs_codepage"));
    std::array<uint8_t, 8> serial = unhex<8>(j.at("fs_serial"));
    for (uint8_t b : serial)
        l.fs_serial = l.fs_serial << 8 | b;
    l.file_path = untext<1024>(j.at("file_path"));
    return l;
}

} // namespace

json device(const Firmware& fw) {
    return json{{"identification", device_json(fw.device)},
                {"settings", settings_json(fw.settings)},
                {"os_integrity", os_integrity_json(fw.os_integrity)}};
}

void read_device(const TextSource& text, Firmware& fw) {
    // Sections are assigned in turn: a throw in a later section leaves the earlier ones already
    // replaced in fw.
    const json j = json::parse(whole_text(text));
    fw.device = device_from(j.at("identification"));
    fw.settings = settings_from(j.at("settings"));
    fw.os_integrity = os_integrity_from(j.at("os_integrity"));
}

json users(const Firmware& fw) {
    json slots = json::array();
    for (size_t i = 0; i < fw.users.size(); ++i) {
        // Free slots are left out; each occupied one carries its index.
        if (!fw.users[i].is_free())
            slots.push_back(user_json(i, fw.users[i]));
    }
    return json{{"users", slots}, {"current", current_json(fw.current)}};
}

void read_users(const TextSource& text, Firmware& fw) {
    const json j = json::parse(whole_text(text));
    // All slots are reset to free first; an out-of-range slot throws through at(), and a repeated
    // slot keeps the last entry.
    fw.users.assign(user_slots, UserRecord{});
    for (const json& u : j.at("users"))
        fw.users.at(number<size_t>(u.at("slot"))) = user_from(u);
    // The current user's slot is checked against the full slot count set just above.
    fw.current = current_from(j.at("current"), fw.users.size());
}

json ibutton(const Firmware& fw) {
    return ibutton_json(fw.ibutton);
}

void read_ibutton(const TextSource& text, Firmware& fw) {
    fw.ibutton = ibutton_from(json::parse(whole_text(text)));
}

json main_log(const Firmware& fw) {
    return log_json(fw.main_log);
}

json integrity_log(const Firmware& fw) {
    return log_json(fw.integrity_log);
}

json read_positions(const Firmware& fw) {
    return json{{"main_log", fw.main_log.position}, {"integrity_log", fw.integrity_log.position}};
}

void read_read_positions(const TextSource& text, Firmware& fw) {
    const json j = json::parse(whole_text(text));
    // Each position must fit in uint16_t.
    fw.main_log.position = number<uint16_t>(j.at("main_log"));
    fw.integrity_log.position = number<uint16_t>(j.at("integrity_log"));
}

json lists(const Firmware& fw) {
    // The file list is stored under "K" and the registry list under "*".
    return json{{"K", list_json(fw.file_list)}, {"*", list_json(fw.registry_list)}};
}

void read_lists(const TextSource& text, Firmware& fw) {
    const json j = json::parse(whole_text(text));
    fw.file_list = list_from(j.at("K"));
    fw.registry_list = list_from(j.at("*"));
}

} // namespace card_model::state_json
