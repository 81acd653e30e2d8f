/*
 * Keeps the card's firmware state in a folder of JSON files, one file for each entry of a fixed
 * table that gives its reader, its writer, the fields it moves and how to tell whether those
 * fields changed. Reading parses the chosen files into a scratch Firmware and takes their fields
 * over only after all of them parse, so a failure leaves the caller's firmware as it was.
 * SavedState pairs each part with the folder's stamp and a fingerprint of its fields: refresh
 * rereads the parts whose stamp moved, and commit rewrites the parts whose fingerprint moved.
 */
#include "persistence.hpp"

#include "state_json.hpp"

#include <cstring>
#include <type_traits>

namespace card_model {

namespace {

using state_json::json;

// Raw bytes compare records exactly only when they have no padding.
static_assert(std::has_unique_object_representations_v<UserRecord>);
static_assert(std::has_unique_object_representations_v<MainLogRecord>);
static_assert(std::has_unique_object_representations_v<IntegrityLogRecord>);

template <class T> void append_bytes(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The card only appends to a log, empties it or drops its oldest records, so the count and the
// two ends tell whether a log changed, whatever its length.
template <class Record> std::string log_fingerprint(const std::vector<Record>& records) {
    std::string print;
    // The count comes first, so two logs with the same ends but different lengths still differ; an
    // empty log gives the count alone.
    append_bytes(print, records.size());
    if (!records.empty()) {
        append_bytes(print, records.front());
        append_bytes(print, records.back());
    }
    return print;
}

// The occupied slots and the current user, field by field.
std::string users_fingerprint(const Firmware& fw) {
    std::string print;
    for (size_t slot = 0; slot < fw.users.size(); ++slot)
        if (!fw.users[slot].is_free()) {
            // The slot goes in with the record, so a user moved to another slot changes the print.
            append_bytes(print, slot);
            append_bytes(print, fw.users[slot]);
        }
    const CurrentUser& c = fw.current;
    // has_value goes in as 0 or 1 next to value_or(0), so no slot and slot 0 give different words.
    const uint16_t words[] = {c.slot.has_value(), c.slot.value_or(0), c.aum_type,
                              c.successful_logons, c.failed_logons};
    const bool flags[] = {c.blocked, c.administrator, c.manual_password_change, c.autologon};
    append_bytes(print, words);
    append_bytes(print, flags);
    return print;
}

// One file of the folder and the firmware's fields it keeps.
struct Part {
    const char* file;
    bool durable;             // kept in the card's non-volatile memory
    const char* when_missing; // the content of a file that may be missing, or nullptr
    json (*to_json)(const Firmware&);
    void (*from_text)(const TextSource&, Firmware&);
    // Moves or copies the part's fields from the scratch Firmware into the target; it runs only
    // after every chosen file has parsed.
    void (*take)(Firmware& to, Firmware& from);
    std::string (*fingerprint)(const Firmware&); // nullptr: the file's text
};

const Part parts[] = {
    {"device.json", true, nullptr, state_json::device, state_json::read_device,
     [](Firmware& to, Firmware& from) {
         to.device = from.device;
         to.settings = std::move(from.settings);
         to.os_integrity = std::move(from.os_integrity);
     },
     nullptr},
    {"users.json", true, nullptr, state_json::users, state_json::read_users,
     [](Firmware& to, Firmware& from) {
         to.users = std::move(from.users);
         to.current = from.current;
     },
     users_fingerprint},
    {"ibutton.json", true, nullptr, state_json::ibutton, state_json::read_ibutton,
     [](Firmware& to, Firmware& from) { to.ibutton = from.ibutton; }, nullptr},
    {"main_log.json", true, nullptr, state_json::main_log, state_json::read_main_log,
     [](Firmware& to, Firmware& from) { to.main_log.records = std::move(from.main_log.records); },
     [](const Firmware& fw) { return log_fingerprint(fw.main_log.records); }},
    {"integrity_log.json", true, nullptr, state_json::integrity_log, state_json::read_integrity_log,
     [](Firmware& to, Firmware& from) {
         to.integrity_log.records = std::move(from.integrity_log.records);
     },
     [](const Firmware& fw) { return log_fingerprint(fw.integrity_log.records); }},
    // Working state: a log read moves it, and it need not survive a power cut.
    {"read_positions.json", false, R"({"main_log": 0, "integrity_log": 0})",
     state_json::read_positions, state_json::read_read_positions,
     [](Firmware& to, Firmware& from) {
         to.main_log.position = from.main_log.position;
         to.integrity_log.position = from.integrity_log.position;
     },
     nullptr},
    {"lists.json", true, nullptr, state_json::lists, state_json::read_lists,
     [](Firmware& to, Firmware& from) {
         to.file_list = from.file_list;
         to.registry_list = from.registry_list;
     },
     nullptr},
};
constexpr size_t part_count = std::size(parts);

std::string text_of(const Part& part, const Firmware& fw) {
    // For parts with no fingerprint function, this same text is the fingerprint, so any change to
    // the text counts as a change.
    return part.to_json(fw).dump(2) + "\n";
}

std::string fingerprint_of(const Part& part, const Firmware& fw) {
    return part.fingerprint ? part.fingerprint(fw) : text_of(part, fw);
}

// Reads the parts named by which into fw, all or none.
bool read_parts(const StateFolder& folder, const std::vector<size_t>& which, Firmware& fw,
                SavedState& saved) {
    std::vector<FileStamp> stamps;
    Firmware incoming;
    try {
        for (size_t i : which) {
            // The stamp is taken before the file is opened, so a write landing between the two
            // leaves an old stamp, and if that write changed the stamp, the next refresh reads the
            // part again.
            stamps.push_back(folder.stamp(i, parts[i].file));
            // An absent file with when_missing is read from that text instead; an absent file
            // without it fails the whole read.
            if (const auto file = folder.open(parts[i].file))
                parts[i].from_text(*file, incoming);
            else if (parts[i].when_missing)
                parts[i].from_text(text_source(parts[i].when_missing), incoming);
            else
                return false;
        }
    } catch (const std::exception&) {
        // A parse or range error in any file ends the read before any take, so fw and saved stay
        // as they were.
        return false;
    }
    for (size_t k = 0; k < which.size(); ++k) {
        const Part& part = parts[which[k]];
        part.take(fw, incoming);
        saved.stamps[which[k]] = stamps[k];
        // The fingerprint comes from fw after the take, computed as commit computes it, so an
        // unchanged part compares equal there.
        saved.fingerprints[which[k]] = fingerprint_of(part, fw);
    }
    return true;
}

// Writes the parts named by which and notes what the folder holds now.
bool write_parts(StateFolder& folder, const std::vector<size_t>& which, const Firmware& fw,
                 SavedState& saved, std::vector<std::string> prints) {
    std::vector<NewFile> files;
    for (size_t i : which)
        files.push_back(NewFile{i, parts[i].file, text_of(parts[i], fw), parts[i].durable});
    const auto stamps = folder.write(files);
    if (!stamps) {
        // An empty dir makes the next refresh_firmware fall through to load_firmware.
        saved.dir.clear(); // the folder may hold some of the files: read it all again
        return false;
    }
    for (size_t k = 0; k < which.size(); ++k) {
        saved.stamps[which[k]] = (*stamps)[k];
        // The k-th print belongs to part which[k], so prints must line up with which.
        saved.fingerprints[which[k]] = std::move(prints[k]);
    }
    return true;
}

void start_over(const StateFolder& folder, SavedState& saved) {
    saved.dir = folder.dir();
    // Every part becomes unknown; no real fingerprint is empty (each holds a count, fixed words or
    // text), so every part then differs in commit.
    saved.stamps.assign(part_count, FileStamp{});
    saved.fingerprints.assign(part_count, std::string());
}

std::vector<size_t> all_parts() {
    std::vector<size_t> all;
    for (size_t i = 0; i < part_count; ++i)
        all.push_back(i);
    return all;
}

} // namespace

bool load_firmware(const StateFolder& folder, Firmware& fw, SavedState& saved) {
    folder.remove_leftovers();
    SavedState fresh;
    start_over(folder, fresh);
    // The copy keeps the fields that no part reads; loaded and fresh replace the caller's objects
    // only on success.
    Firmware loaded = fw;
    if (!read_parts(folder, all_parts(), loaded, fresh))
        return false;
    fw = std::move(loaded);
    saved = std::move(fresh);
    return true;
}

bool refresh_firmware(const StateFolder& folder, Firmware& fw, SavedState& saved) {
    // A different folder, or an empty dir before the first load or after a failed write, means
    // nothing saved applies, so everything is read.
    if (saved.dir != folder.dir())
        return load_firmware(folder, fw, saved);
    std::vector<size_t> changed;
    for (size_t i = 0; i < part_count; ++i)
        if (folder.stamp(i, parts[i].file) != saved.stamps[i])
            changed.push_back(i);
    return changed.empty() || read_parts(folder, changed, fw, saved);
}

bool save_firmware(StateFolder& folder, const Firmware& fw, SavedState& saved) {
    // The reset comes before the write: if the write fails, every fingerprint stays empty and the
    // next commit writes all parts.
    start_over(folder, saved);
    std::vector<std::string> prints;
    for (const Part& part : parts)
        prints.push_back(fingerprint_of(part, fw));
    return write_parts(folder, all_parts(), fw, saved, std::move(prints));
}

bool commit_firmware(StateFolder& folder, const Firmware& fw, SavedState& saved) {
    std::vector<size_t> changed;
    std::vector<std::string> prints;
    for (size_t i = 0; i < part_count; ++i) {
        std::string print = fingerprint_of(parts[i], fw);
        // Example: appending one main log record changes its count and its back record, so only
        // main_log.json is written.
        if (print != saved.fingerprints[i]) {
            changed.push_back(i);
            prints.push_back(std::move(print));
        }
    }
    return changed.empty() || write_parts(folder, changed, fw, saved, std::move(prints));
}

} // namespace card_model
