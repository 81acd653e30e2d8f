// The log records of a fresh card: one table per log, one row per record, in log order.
#include "defaults.hpp"

namespace card_model {

namespace {

// A row with this user leaves the record's AUM id and names at the values MainLogRecord starts
// with.
constexpr int no_user = -1;

struct MainLogRow {
    uint16_t event;
    uint16_t session;
    int user; // slot of a default user, or no_user
    Date date;
    Time time;
    std::array<uint8_t, 16> params;
};

// The user column is an index into default_users(); a slot past its end makes users.at throw
// std::out_of_range when the log is built.
const MainLogRow main_log_rows[] = {
    {0x0002, 1, 0, {2, 9, 2019}, {15, 9}, {}},       {0x0010, 1, 0, {2, 9, 2019}, {17, 9}, {}},
    {0x0001, 1, 0, {2, 9, 2019}, {40, 9}, {}},       {0x0010, 2, 1, {3, 9, 2019}, {5, 8}, {}},
    {0x0019, 3, 2, {3, 9, 2019}, {12, 8}, {}},       {0x0016, 3, 2, {3, 9, 2019}, {13, 8}, {}},
    {0x0013, 4, no_user, {4, 9, 2019}, {1, 10}, {}}, {0x0010, 5, 0, {4, 9, 2019}, {30, 10}, {}},
};

struct IntegrityLogRow {
    uint16_t session;
    uint16_t event;
    uint16_t object;
};

// Columns are session, event and object, in IntegrityLogRecord's field order.
const IntegrityLogRow integrity_log_rows[] = {
    {1, 0x8002, 0}, {1, 0x8004, 0},      {1, 0x9005, 0x0001}, {1, 0x8006, 0},
    {2, 0x800C, 0}, {2, 0x9013, 0xFFFE}, {2, 0x8019, 0},      {5, 0x8023, 0},
};

} // namespace

// Rebuilds the default users on each call, so each record carries the same AUM id and names as its
// user's slot.
std::vector<MainLogRecord> default_main_log() {
    const std::vector<UserRecord> users = default_users();
    std::vector<MainLogRecord> out;
    for (const MainLogRow& row : main_log_rows) {
        MainLogRecord r;
        if (row.user != no_user) {
            r.aum_id = users.at(static_cast<size_t>(row.user)).aum_id;
            r.names = users.at(static_cast<size_t>(row.user)).names;
        }
        r.time = row.time;
        r.date = row.date;
        r.event = row.event;
        r.session = row.session;
        r.params = row.params;
        out.push_back(r);
    }
    return out;
}

std::vector<IntegrityLogRecord> default_integrity_log() {
    std::vector<IntegrityLogRecord> out;
    for (const IntegrityLogRow& row : integrity_log_rows)
        out.push_back(IntegrityLogRecord{row.session, row.event, row.object});
    return out;
}

} // namespace card_model
