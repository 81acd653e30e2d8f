// main_log.json and integrity_log.json read straight from their text into the records, with the
// checks of the other state files: every field of a record present, of its type and within its
// range, members in any order, unknown members passed over.
#include "json_cursor.hpp"
#include "json_fields.hpp"
#include "state_json.hpp"

#include <bitset>
#include <optional>
#include <string_view>

namespace card_model::state_json {

namespace {

using namespace json_fields;

template <class Record> struct Field {
    std::string_view name;
    void (*read)(JsonCursor& in, Record& r);
};

// The fewest bytes a record takes in a file: every field, each with its shortest value, no white
// space. A file's size over it bounds the number of its records.
constexpr size_t main_record_least_bytes = 190;
constexpr size_t integrity_record_least_bytes = 48;

const Field<MainLogRecord> main_fields[] = {
    {"aum_id", [](JsonCursor& in, MainLogRecord& r) { r.aum_id = unhex<8>(in.string()); }},
    {"last_name", [](JsonCursor& in, MainLogRecord& r) { r.names.last = untext<32>(in.string()); }},
    {"first_name",
     [](JsonCursor& in, MainLogRecord& r) { r.names.first = untext<32>(in.string()); }},
    {"fathers_name",
     [](JsonCursor& in, MainLogRecord& r) { r.names.father = untext<32>(in.string()); }},
    {"login", [](JsonCursor& in, MainLogRecord& r) { r.names.login = untext<32>(in.string()); }},
    {"date", [](JsonCursor& in, MainLogRecord& r) { r.date = undate(in.string()); }},
    {"time", [](JsonCursor& in, MainLogRecord& r) { r.time = untime(in.string()); }},
    {"event", [](JsonCursor& in, MainLogRecord& r) { r.event = uncode(in.string()); }},
    {"session",
     [](JsonCursor& in, MainLogRecord& r) { r.session = number<uint16_t>(in.number()); }},
    {"params", [](JsonCursor& in, MainLogRecord& r) { r.params = unhex<16>(in.string()); }},
};

const Field<IntegrityLogRecord> integrity_fields[] = {
    {"session",
     [](JsonCursor& in, IntegrityLogRecord& r) { r.session = number<uint16_t>(in.number()); }},
    {"event", [](JsonCursor& in, IntegrityLogRecord& r) { r.event = uncode(in.string()); }},
    {"object", [](JsonCursor& in, IntegrityLogRecord& r) { r.object = uncode(in.string()); }},
};

template <class Record, size_t N>
Record record_from(JsonCursor& in, const Field<Record> (&fields)[N]) {
    Record r;
    std::bitset<N> seen;
    in.object([&](const std::string& key) {
        for (size_t k = 0; k < N; ++k) {
            if (key == fields[k].name) {
                fields[k].read(in, r);
                seen.set(k);
                return;
            }
        }
        in.skip_value();
    });
    if (!seen.all())
        throw std::invalid_argument("a log record without all its fields");
    return r;
}

template <class Record, size_t N>
std::vector<Record> records_from(const TextSource& text, const Field<Record> (&fields)[N],
                                 size_t least_bytes) {
    JsonCursor in(text);
    std::optional<std::vector<Record>> records;
    in.object([&](const std::string& key) {
        if (key != "records") {
            in.skip_value();
            return;
        }
        records.emplace();
        // Room for as many records as the file can hold: a long log is then not moved over and
        // over as it grows, and room never used costs no memory.
        records->reserve(text.size / least_bytes);
        in.array([&] { records->push_back(record_from(in, fields)); });
    });
    in.end();
    if (!records)
        throw std::invalid_argument("a log without its records");
    return std::move(*records);
}

} // namespace

void read_main_log(const TextSource& text, Firmware& fw) {
    fw.main_log.records = records_from(text, main_fields, main_record_least_bytes);
}

void read_integrity_log(const TextSource& text, Firmware& fw) {
    fw.integrity_log.records = records_from(text, integrity_fields, integrity_record_least_bytes);
}

} // namespace card_model::state_json
