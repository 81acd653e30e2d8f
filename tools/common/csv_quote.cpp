/*
 * Quotes a field for a semicolon-separated line only when it holds a quotation mark, semicolon or
 * comma.
 */
#include "csv_quote.h"

std::string csv_quote(const std::string& field) {
    if (field.find_first_of("\";,") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
