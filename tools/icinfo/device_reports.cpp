// The reports of single facts: record counts, the AUM check, the device and the current user.
#include <string>

#include "card_requests.h"
#include "csv_quote.h"
#include "messages.h"
#include "report_fields.h"
#include "reports.h"

namespace {

// Turns the status byte into a catalogue message; only the characters K, * and a have texts, every
// other byte gets the unknown-status message, and both reports print the raw byte in hex next to
// it.
std::string status_text(uint8_t status) {
    switch (status) {
    case 'K':
        return message("ARM ABI");
    case '*':
        return message("ARM DL");
    case 'a':
        return message("Standalone ARM");
    default:
        return message("Unknown status");
    }
}

// Hands the byte after offset to time_text first and the byte at offset second, the reverse of
// their order in the block.
std::string device_time(const DeviceId& id, std::size_t offset) {
    return time_text(id[offset + 1], id[offset]);
}

// Reads a byte at offset, a byte at offset + 1 and a 16-bit value from offset + 2; for offset 8
// that is bytes 8, 9 and 10 to 11. The 4 is passed on to date_text as it is.
std::string device_date(const DeviceId& id, std::size_t offset) {
    return date_text(id[offset], id[offset + 1], read_u16(id.data(), offset + 2), 4);
}

// The AUM identifier as hex bytes joined with dots, in the same form for the text and CSV reports.
std::string aum_text(const AumId& id) {
    return hex_bytes(id.data(), id.size(), ".");
}

} // namespace

bool print_totals(bool csv, Console& console) {
    // Sets the stream back to decimal so the counts are not printed in a base that earlier output
    // left set.
    console.out << std::dec;
    // Seeking to offset 0 from the end yields each log's record count; both seeks run even when
    // the first fails, and a negative result from either fails the report before anything is
    // printed.
    const int main_count = seek_main_log(0, kSeekFromEnd, console);
    const int integrity_count = seek_integrity_log(0, kSeekFromEnd, console);
    if (main_count < 0 || integrity_count < 0)
        return false;
    std::ostream& out = console.out;
    if (csv) {
        out << message("Main log records count;Integrity log records count") << std::endl;
        out << main_count << ";" << integrity_count << std::endl;
    } else {
        out << message("Main log records count ........ ") << main_count << std::endl;
        out << message("Integrity log records count ... ") << integrity_count << std::endl;
    }
    return true;
}

bool print_aum_check(Console& console) {
    // Flushed so the prompt shows before the check runs; the answer then completes the same line.
    console.out << message("Checking connected AUM ... ") << std::flush;
    std::string answer;
    // The answer text is printed whatever the outcome; only the returned flag carries the result
    // of the check.
    const bool belongs = check_attached_aum(answer, console);
    console.out << answer << std::endl;
    return belongs;
}

bool print_device_id(bool csv, Console& console) {
    console.out << std::dec;
    DeviceId id;
    if (!read_device_id(id, console))
        return false;
    // Serial and status sit at fixed offsets of the identification block; the ID bytes start at
    // kDeviceIdBytes and run for kDeviceIdBytesSize bytes.
    const unsigned serial = read_u16(id.data(), kDeviceSerial);
    const uint8_t status = id[kDeviceStatus];
    const uint8_t* id_bytes = id.data() + kDeviceIdBytes;
    std::ostream& out = console.out;
    if (csv) {
        out << message("Device SN;") << message("Production time;") << message("Production date;")
            << message("Installation time;") << message("Installation date;")
            << message("Device status (str);") << message("Device status (code);")
            << message("Device ID") << std::endl;
        // Only the status text is quoted here; the ID bytes are dot-separated in CSV but run
        // together in the text report.
        out << serial << ";" << device_time(id, kDeviceProductionTime) << ";"
            << device_date(id, kDeviceProductionDate) << ";"
            << device_time(id, kDeviceInstallationTime) << ";"
            << device_date(id, kDeviceInstallationDate) << ";" << csv_quote(status_text(status))
            << ";" << hex_number(status) << ";" << hex_bytes(id_bytes, kDeviceIdBytesSize, ".")
            << std::endl;
        return true;
    }
    out << message("---------< Device identification information >---------") << std::endl;
    out << message("Device serial number .............. ") << serial << std::endl;
    out << message("Device production time ............ ") << device_time(id, kDeviceProductionTime)
        << std::endl;
    out << message("Device production date ............ ") << device_date(id, kDeviceProductionDate)
        << std::endl;
    out << message("Device installation time .......... ")
        << device_time(id, kDeviceInstallationTime) << std::endl;
    out << message("Device installation date .......... ")
        << device_date(id, kDeviceInstallationDate) << std::endl;
    out << message("Device status ..................... ") << status_text(status) << " ("
        << hex_number(status) << ")" << std::endl;
    out << message("Device ID ......................... ")
        << hex_bytes(id_bytes, kDeviceIdBytesSize, "") << std::endl;
    return true;
}

bool print_current_user(bool csv, Console& console) {
    console.out << std::dec;
    CurrentUserInfo user;
    if (!read_current_user(user, console))
        return false;
    const PersonNames& names = user.names;
    std::ostream& out = console.out;
    if (csv) {
        out << message("AUM ID;") << message("Last name;") << message("First name;")
            << message("Fathers name;") << message("Login;") << message("Successful logins;")
            << message("Failed logins;") << message("Blocked flag;") << message("Administrator;")
            << message("Change password permission;") << message("Autologon enabled") << std::endl;
        // Between the AUM ID and the login counts the header names four columns, last name to
        // login, which csv_names has to supply for the row to line up.
        out << aum_text(user.aum_id) << ";" << csv_names(names) << ";" << user.logons << ";"
            << user.failed_logons << ";" << csv_quote(user.blocked) << ";"
            << csv_quote(user.administrator) << ";" << csv_quote(user.may_change_password) << ";"
            << csv_quote(user.autologon) << std::endl;
        return true;
    }
    out << message("---------< Current user information >---------") << std::endl;
    out << message("AUM ID ...................... ") << aum_text(user.aum_id) << std::endl;
    // print_name_lines writes the name lines between the AUM ID and the login counts.
    print_name_lines(names, out);
    out << message("User successful logins ...... ") << user.logons << std::endl;
    out << message("User failed logins .......... ") << user.failed_logons << std::endl;
    out << message("User is blocked ............. ") << user.blocked << std::endl;
    out << message("User is administrator ....... ") << user.administrator << std::endl;
    out << message("User could change password .. ") << user.may_change_password << std::endl;
    out << message("User autologon enabled ...... ") << user.autologon << std::endl;
    return true;
}
