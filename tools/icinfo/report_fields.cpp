/*
 * Formats report fields with snprintf into small stack buffers and returns them as std::string.
 * Dates and times are built from zero_padded. The names go out either as four labelled text lines
 * or as four CSV-quoted fields joined by ";".
 */
#include "report_fields.h"

#include <cstdio>

#include "csv_quote.h"
#include "messages.h"

std::string zero_padded(unsigned value, int digits) {
    char text[16];
    // The * takes the field width from digits, so 7 with digits 4 gives "0007". text holds at most
    // 15 characters plus the NUL.
    std::snprintf(text, sizeof text, "%0*u", digits, value);
    return text;
}

std::string time_text(unsigned hours, unsigned minutes) {
    return zero_padded(hours, 2) + ":" + zero_padded(minutes, 2);
}

std::string date_text(unsigned day, unsigned month, unsigned year, int year_digits) {
    return zero_padded(day, 2) + "/" + zero_padded(month, 2) + "/" + zero_padded(year, year_digits);
}

std::string hex_bytes(const uint8_t* bytes, std::size_t count, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        // Three bytes hold a byte's two hexadecimal digits and the NUL.
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        if (i > 0)
            text += separator;
        text += digits;
    }
    return text;
}

std::string hex_number(unsigned value) {
    char text[16];
    // No padding is added: 255 gives "FF" and 0 gives "0".
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

void print_name_lines(const PersonNames& names, std::ostream& out) {
    out << message("User last name .............. ") << names.last_name << std::endl;
    out << message("User first name ............. ") << names.first_name << std::endl;
    out << message("User father's name .......... ") << names.fathers_name << std::endl;
    out << message("User OS login ............... ") << names.login << std::endl;
}

std::string csv_names(const PersonNames& names) {
    return csv_quote(names.last_name) + ";" + csv_quote(names.first_name) + ";" +
           csv_quote(names.fathers_name) + ";" + csv_quote(names.login);
}
