// The user database report: records numbered from 1 here, from 0 towards the card.
#include <cstdint>
#include <string>

#include "card_requests.h"
#include "csv_quote.h"
#include "messages.h"
#include "report_fields.h"
#include "reports.h"

namespace {

// Records on the card; record numbers 1 to 1000 are accepted, which are card indexes 0 to 999.
constexpr int64_t kUserDbRecords = 1000;

void print_user_text(int64_t number, const UserDbEntry& user, std::ostream& out) {
    const PersonNames& names = user.names;
    // The record number is zero-padded to four digits between the dashes, e.g. record 7 shows as
    // <0007>.
    out << "--------------------<" << zero_padded(static_cast<unsigned>(number), 4)
        << ">--------------------" << std::endl;
    out << message("ID SN ....................... ")
        << hex_bytes(user.aum_id.data(), kAumIdSize, ".") << std::endl;
    out << message("AUM initialization date ..... ")
        << date_text(user.day, user.month, user.year, 1) << std::endl;
    print_name_lines(names, out);
    out << message("User role ................... ") << user.role << std::endl;
    out << message("Password expiry (days) ...... ") << user.password_days << std::endl;
    out << message("Password expiry (count) ..... ") << user.password_count << std::endl;
    out << message("IK expiry (days) ............ ") << user.ik_days << std::endl;
    // The password itself is never shown: the line keeps its label and an empty pair of quotes.
    out << message("Password .................... '") << "'" << std::endl;
}

void print_user_row(int64_t number, const UserDbEntry& user, std::ostream& out) {
    const PersonNames& names = user.names;
    out << number << ";" << hex_bytes(user.aum_id.data(), kAumIdSize, ".") << ";"
        << date_text(user.day, user.month, user.year, 1) << ";" << csv_names(names) << ";"
        << csv_quote(user.role) << ";" << user.password_days << ";" << user.password_count << ";"
        << user.ik_days << ";" << std::endl;
}

} // namespace

bool print_user_db(int32_t start, int32_t count, bool csv, Console& console) {
    std::ostream& out = console.out;
    out << std::dec;
    // A start of 0 or below counts as 1, so start -5 prints from the first record.
    const int64_t first_number = start < 1 ? 1 : start;
    if (first_number > kUserDbRecords) {
        out << message("Error: too big starting record number specified.") << std::endl;
        return false;
    }
    // Card index of the first record: record number 1 is index 0.
    const int64_t first = first_number - 1;
    int64_t end = kUserDbRecords;
    // A negative count means up to the last record. Example: start 995 and count 10 give first 994
    // and first+count 1004, which is not below 1000, so end stays 1000 and records 995 to 1000
    // print. A count of 0 prints nothing but the CSV header.
    if (count >= 0 && first + count < end)
        end = first + count;
    if (csv)
        out << message("Record number;") << message("AUM ID;") << message("Initialization Date;")
            << message("Last name;") << message("First name;") << message("Fathers name;")
            << message("Login;") << message("User role;") << message("Password expiry (days);")
            << message("Password expiry (count);") << message("IK expiry (days);")
            << message("Password") << std::endl;
    for (int64_t record = first; record < end; ++record) {
        UserDbEntry user;
        // A failed read ends the report with false after the records before it are already
        // written. Indexes below 1000 fit in uint16_t.
        if (!read_user_db_record(static_cast<uint16_t>(record), user, console))
            return false;
        if (csv)
            print_user_row(record + 1, user, out);
        else
            print_user_text(record + 1, user, out);
    }
    return true;
}
