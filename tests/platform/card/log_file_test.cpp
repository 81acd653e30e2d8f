// The two log files of the card's state folder, which the card reads straight into its records:
// what a hand edit may leave in them, and long logs in every form JSON allows.
#include "fixture.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A record's members as name and JSON text of the value, in the file's order.
using Members = std::vector<std::pair<std::string, std::string>>;

// One complete main log record, in the order its members are listed. Every test edits a copy of it
// through with and without.
const Members main_record = {
    {"aum_id", R"("0c3a517e1000009b")"},
    {"last_name", R"("Корнилов")"},
    {"first_name", R"("Андрей")"},
    {"fathers_name", R"("Викторович")"},
    {"login", R"("akornilov")"},
    {"date", R"("02.09.2019")"},
    {"time", R"("09:15")"},
    {"event", R"("0x0002")"},
    {"session", "1"},
    {"params", R"("000102030405060708090a0b0c0d0e0f")"},
};

// One complete integrity log record, with three members.
const Members integrity_record = {
    {"session", "3"}, {"event", R"("0x0011")"}, {"object", R"("0x0A0B")"}};

// Joins the members as written, with no escaping of names. The size check puts a comma before
// every member but the first, and an empty list gives {}.
std::string object(const Members& members) {
    std::string text = "{";
    for (const auto& [name, value] : members)
        text += (text.size() > 1 ? ", \"" : "\"") + name + "\": " + value;
    return text + "}";
}

// Replaces the value of the first member with that name; if there is none, appends a new member at
// the end, which is how the tests add unknown members.
Members with(Members members, const std::string& name, const std::string& value) {
    for (auto& member : members) {
        if (member.first == name) {
            member.second = value;
            return members;
        }
    }
    members.emplace_back(name, value);
    return members;
}

// Removes every member of that name; an absent name leaves the list unchanged.
Members without(Members members, const std::string& name) {
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const auto& member) { return member.first == name; }),
                  members.end());
    return members;
}

// Wraps one record's text as the only element of the records list, the top-level shape every
// passing case here uses.
std::string log_of(const std::string& record) {
    return "{\"records\": [" + record + "]}";
}

// Binary mode keeps the bytes exactly as saved, so the texts can be compared and cut at byte
// positions.
std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// memcmp compares every byte of the two objects' storage, padding included, so records match only
// when their whole representation is equal.
template <class Record> bool same(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two vectors match when their sizes agree and every pair of records matches byte for byte.
template <class Record> bool same(const std::vector<Record>& a, const std::vector<Record>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) { return same(x, y); });
}

// One input text, a label for failure messages, and whether the load should succeed.
struct Case {
    const char* what;
    std::string text;
    bool loads;
};

} // namespace

class LogFileTest : public CardTest {
protected:
    // Saves the fresh card first, so every file of the folder exists and each test replaces only
    // the file it checks.
    LogFileTest() { EXPECT_EQ(card_save_state(card, dir.str().c_str()), 0); }

    // Whether the card loads the folder with this text as the file; a failed load must leave
    // the card as it was.
    bool loads(const char* file, const std::string& text) {
        // Truncating makes the given text the file's exact and whole content.
        std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << text;
        // 78 differs from the saved serial 1042: a successful load must bring back 1042, and a
        // failed one must leave 78.
        fw().device.serial = 78;
        const bool loaded = card_load_state(card, dir.str().c_str()) == 0;
        EXPECT_EQ(fw().device.serial, loaded ? 1042 : 78) << text;
        return loaded;
    }

    card_test::TempDir dir{"log_file"};
};

TEST_F(LogFileTest, MainLogRecordsInAnyFormJsonAllowsLoadTheSame) {
    // The reference record is what the card makes of the plain text; each form below must give the
    // same bytes.
    ASSERT_TRUE(loads("main_log.json", log_of(object(main_record))));
    const card_model::MainLogRecord expected = fw().main_log.records.at(0);
    EXPECT_EQ(expected.session, 1);
    EXPECT_EQ(expected.params[15], 0x0F);

    // Reversing the members checks that the reader matches members by name and not by position.
    Members reversed(main_record.rbegin(), main_record.rend());
    const Case cases[] = {
        {"members in another order", log_of(object(reversed)), true},
        {"no white space", R"({"records":[)" + object(main_record) + "]}", true},
        {"a byte order mark", "\xEF\xBB\xBF" + log_of(object(main_record)), true},
        {"escapes",
         log_of(object(with(main_record, "last_name",
                            R"("\u041a\u043e\u0440\u043d\u0438\u043b\u043e\u0432")"))),
         true},
        {"unknown members of every kind",
         log_of(object(with(
             with(with(main_record, "note", R"({"a": [1, -2.5e3, true, null, "x\n"], "b": {}})"),
                  "flag", "false"),
             "list", "[[], [[]], {\"k\": []}]"))),
         true},
        {"other members beside the records",
         R"({"version": [1, 2], "records": [)" + object(main_record) + R"(], "more": null})", true},
    };
    // Each form must load exactly one record, equal byte for byte to the reference.
    for (const Case& c : cases) {
        ASSERT_EQ(loads("main_log.json", c.text), c.loads) << c.what;
        ASSERT_EQ(fw().main_log.records.size(), 1u) << c.what;
        EXPECT_TRUE(same(fw().main_log.records[0], expected)) << c.what;
    }
    // An empty records list is accepted and leaves the loaded log empty.
    ASSERT_TRUE(loads("main_log.json", R"({"records": []})"));
    EXPECT_TRUE(fw().main_log.records.empty());
}

// Every case must fail, and loads() also checks after each failure that the card kept its marker
// serial. The cases cover bad field values, a wrong file shape and invalid JSON, including faults
// inside unknown members.
TEST_F(LogFileTest, AFaultyLogFileFailsTheLoad) {
    const std::string main = object(main_record);
    const Case cases[] = {
        // fields
        {"a missing field", log_of(object(without(main_record, "params"))), false},
        {"a missing name", log_of(object(without(main_record, "login"))), false},
        {"a number as text", log_of(object(with(main_record, "session", R"("1")"))), false},
        {"a date as a number", log_of(object(with(main_record, "date", "2"))), false},
        {"a null field", log_of(object(with(main_record, "aum_id", "null"))), false},
        {"an object field", log_of(object(with(main_record, "event", "{}"))), false},
        {"a session above its range", log_of(object(with(main_record, "session", "65536"))), false},
        {"a negative session", log_of(object(with(main_record, "session", "-1"))), false},
        {"minus zero", log_of(object(with(main_record, "session", "-0"))), false},
        {"a fraction", log_of(object(with(main_record, "session", "1.0"))), false},
        {"an exponent", log_of(object(with(main_record, "session", "1e2"))), false},
        {"beyond 64 bits", log_of(object(with(main_record, "session", "18446744073709551616"))),
         false},
        {"a short hex field", log_of(object(with(main_record, "aum_id", R"("0c3a")"))), false},
        {"a month above its range", log_of(object(with(main_record, "date", R"("02.256.2019")"))),
         false},
        {"a name CP866 lacks", log_of(object(with(main_record, "login", R"("\ud83d\ude00")"))),
         false},
        {"a name too long",
         log_of(object(with(main_record, "login", '"' + std::string(33, 'a') + '"'))), false},
        // the file's shape
        {"no records", R"({"log": []})", false},
        {"records not a list", R"({"records": {}})", false},
        {"records null", R"({"records": null})", false},
        {"a record not an object", R"({"records": [1]})", false},
        {"a list at the top", "[" + main + "]", false},
        {"an empty file", "", false},
        // the JSON itself
        {"text after the value", log_of(main) + " x", false},
        {"a second value", log_of(main) + "{}", false},
        {"a comma before the end", R"({"records": [)" + main + ",]}", false},
        {"a missing comma", R"({"records": [)" + main + main + "]}", false},
        {"cut short", log_of(main).substr(0, 100), false},
        {"a leading zero", log_of(object(with(main_record, "session", "01"))), false},
        {"an unknown escape", log_of(object(with(main_record, "login", R"("a\x")"))), false},
        {"a lone surrogate", log_of(object(with(main_record, "login", R"("\ud800")"))), false},
        {"a control character", log_of(object(with(main_record, "login", "\"a\tb\""))), false},
        {"a byte that is not UTF-8", log_of(object(with(main_record, "login", "\"a\xFF\""))),
         false},
        {"an overlong UTF-8 form", log_of(object(with(main_record, "login", "\"\xC0\xAF\""))),
         false},
        {"a misspelt literal", log_of(object(with(main_record, "note", "tru"))), false},
        {"a fault in an unknown member", log_of(object(with(main_record, "note", "[1, ]"))), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loads("main_log.json", c.text), c.loads) << c.what;
}

// The integrity log gets the same kind of checks, starting with one valid case and following with
// faulty ones.
TEST_F(LogFileTest, IntegrityLogFileIsCheckedAsTheMainLog) {
    const Case cases[] = {
        {"a whole record", log_of(object(integrity_record)), true},
        {"a missing object", log_of(object(without(integrity_record, "object"))), false},
        {"a malformed event", log_of(object(with(integrity_record, "event", R"("0x12")"))), false},
        {"a session above its range", log_of(object(with(integrity_record, "session", "70000"))),
         false},
        {"text after the value", log_of(object(integrity_record)) + "]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loads("integrity_log.json", c.text), c.loads) << c.what;
    // Loads the valid text again, so the field checks below do not depend on what the failed loads
    // left.
    ASSERT_TRUE(loads("integrity_log.json", log_of(object(integrity_record))));
    const auto& record = fw().integrity_log.records.at(0);
    EXPECT_EQ(record.session, 3);
    EXPECT_EQ(record.event, 0x0011);
    EXPECT_EQ(record.object, 0x0A0B);
}

// Far longer than a block of the reader, so characters, escapes and numbers fall across the
// blocks' edges somewhere in each form.
TEST_F(LogFileTest, LongLogsLoadWholeInEveryForm) {
    // Builds logs far longer than the defaults: 3000 main records that cycle through the defaults,
    // and 5000 identical integrity records. Saving them produces the long files under test.
    auto& f = fw();
    const auto defaults = f.main_log.records;
    ASSERT_FALSE(defaults.empty());
    f.main_log.records.clear();
    for (uint16_t i = 0; i < 3000; ++i) {
        card_model::MainLogRecord r = defaults[i % defaults.size()];
        // A distinct session, from 0 to 2999, makes every record different, so a lost or repeated
        // record shows up.
        r.session = i;
        f.main_log.records.push_back(r);
    }
    f.integrity_log.records.assign(5000, card_model::IntegrityLogRecord{7, 0x0011, 0x0102});
    // Copies are kept because every load below replaces the card's logs.
    const auto main = f.main_log.records;
    const auto integrity = f.integrity_log.records;
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    const std::string main_text = read_file(dir / "main_log.json");
    const std::string integrity_text = read_file(dir / "integrity_log.json");
    // Reparsed so the same content can be written out in other layouts.
    const auto main_json = nlohmann::json::parse(main_text);

    const Case forms[] = {
        {"as saved", main_text, true},
        {"compact", main_json.dump(), true},
        {"escaped", main_json.dump(1, '\t', true), true},
    };
    for (const Case& form : forms) {
        ASSERT_TRUE(loads("main_log.json", form.text)) << form.what;
        EXPECT_TRUE(same(fw().main_log.records, main)) << form.what;
        // Loading only the main log file must leave the integrity log as it was saved.
        EXPECT_TRUE(same(fw().integrity_log.records, integrity)) << form.what;
    }
    // Trailing text after a long valid log still fails.
    EXPECT_FALSE(loads("main_log.json", main_text + "x"));
    // Restores a valid main log, so the next failure can come only from the integrity log file.
    ASSERT_TRUE(loads("main_log.json", main_text));
    // Dropping the last four bytes of the long integrity log must fail the load.
    EXPECT_FALSE(loads("integrity_log.json", integrity_text.substr(0, integrity_text.size() - 4)));
}
