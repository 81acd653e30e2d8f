// The two log reports: the same frame over the main log and the integrity log, records numbered
// from 0.
#include <cstdint>
#include <string>

#include "card_requests.h"
#include "csv_quote.h"
#include "log_message.h"
#include "messages.h"
#include "report_fields.h"
#include "reports.h"

namespace {

// The per-log part of a report: print_log runs the steps both logs share and calls through these
// members, so a log needs only a seek function, two texts and a record printer.
struct LogReport {
    // Moves the log position. print_log uses the result both as the record count (seek 0 from the
    // end) and as the new position; a negative result means failure.
    int (*seek)(int16_t offset, uint16_t origin, Console& console);
    // Printed through message() when the log holds no records; the report then still succeeds.
    const char* empty;
    // The CSV header line, printed through message() once before the first record.
    const char* csv_header;
    // Reads the record at the current position and prints it under the given number; false stops
    // the report.
    bool (*print_record)(int64_t number, bool csv, Console& console);
};

// The text-mode line above each record, with the number zero-padded to four digits: 7 gives
// "<0007>", while 12345 is kept whole as "<12345>".
std::string separator(int64_t number) {
    return "----------------------------------<" + zero_padded(static_cast<unsigned>(number), 4) +
           ">----------------------------------";
}

bool print_main_record(int64_t number, bool csv, Console& console) {
    MainLogEntry entry;
    // The record is read from the current log position, so records come out in order only because
    // print_log seeks once and then calls this in sequence. CSV text wraps at its own width.
    if (!read_main_log_record(entry, csv ? kCsvWrapWidth : kTextWrapWidth, console))
        return false;
    const PersonNames& names = entry.names;
    const std::string date = date_text(entry.day, entry.month, entry.year, 4);
    const std::string time = time_text(entry.hours, entry.minutes);
    std::ostream& out = console.out;
    if (csv) {
        // In CSV the AUM ID bytes are joined with "." and the text fields are quoted. In text
        // mode, below, the bytes run together.
        out << number << ";" << entry.session << ";" << date << ";" << time << ";"
            << hex_bytes(entry.aum_id.data(), kAumIdSize, ".") << ";" << csv_names(names) << ";"
            << csv_quote(entry.message) << std::endl;
        return true;
    }
    // The last name is padded with spaces to kTextFieldSize so the AUM ID after it starts in the
    // same column on every record; a longer name is left whole.
    std::string last_name = names.last_name;
    if (last_name.size() < kTextFieldSize)
        last_name.resize(kTextFieldSize, ' ');
    out << separator(number) << std::endl;
    out << zero_padded(entry.session, 4) << " - " << date << " " << time << " " << last_name << " "
        << hex_bytes(entry.aum_id.data(), kAumIdSize, "") << std::endl;
    out << names.first_name << " " << names.fathers_name << " (" << names.login << ")" << std::endl;
    out << entry.message << std::endl;
    return true;
}

bool print_integrity_record(int64_t number, bool csv, Console& console) {
    std::string message;
    if (!read_integrity_log_record(message, csv ? kCsvWrapWidth : kTextWrapWidth, console))
        return false;
    if (csv)
        console.out << number << ";" << csv_quote(message) << std::endl;
    else
        console.out << separator(number) << std::endl << message << std::endl;
    return true;
}

const LogReport kMainLogReport = {
    seek_main_log, "Main log is empty. Nothing to show.",
    "Record number;Session ID;Record Date;Record Time;AUM ID;Last name;First name;Fathers "
    "name;Login;Message text",
    print_main_record};

const LogReport kIntegrityLogReport = {seek_integrity_log,
                                       "Integrity log is empty. Nothing to show.",
                                       "Record number;Message text", print_integrity_record};

bool print_log(const LogReport& log, int32_t start, int32_t count, bool csv, Console& console) {
    // Sets decimal so record numbers print in base 10, whatever base earlier output left on the
    // stream.
    console.out << std::dec;
    // A negative start counts as record 0. The int64 type keeps first + count below from
    // overflowing for any int32 count.
    const int64_t first = start < 0 ? 0 : start;
    // Seeking 0 from the end yields the number of records; a negative value means the log could
    // not be read.
    const int records = log.seek(0, kSeekFromEnd, console);
    if (records < 0)
        return false;
    if (records == 0) {
        console.out << message(log.empty) << std::endl;
        return true;
    }
    // The start must name an existing record: with 10 records, starts 0 to 9 are allowed and 10
    // fails.
    if (first >= records) {
        console.err << message("Error: too big starting record number specified.") << std::endl;
        return false;
    }
    // The record count came from a 16-bit position, so first fits one too.
    if (log.seek(static_cast<int16_t>(first), kSeekFromCurrent, console) != first)
        return false;
    // Stops after count records or at the log's end, whichever comes first. With 10 records, start
    // 3 and count 4 print numbers 3 to 6; a negative count runs to 9; a count of 0 prints no
    // records, only the CSV header.
    int64_t end = records;
    if (count >= 0 && first + count < end)
        end = first + count;
    if (csv)
        console.out << message(log.csv_header) << std::endl;
    // A failed record ends the report at once with false; records already printed stay on the
    // output.
    for (int64_t number = first; number < end; ++number) {
        if (!log.print_record(number, csv, console))
            return false;
    }
    return true;
}

} // namespace

// The main log: session, date, time, AUM ID, names and message of each record.
bool print_main_log(int32_t start, int32_t count, bool csv, Console& console) {
    return print_log(kMainLogReport, start, count, csv, console);
}

// The integrity log: only the message text of each record.
bool print_integrity_log(int32_t start, int32_t count, bool csv, Console& console) {
    return print_log(kIntegrityLogReport, start, count, csv, console);
}
