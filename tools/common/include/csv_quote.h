#ifndef TOOLS_COMMON_CSV_QUOTE_H
#define TOOLS_COMMON_CSV_QUOTE_H

#include <string>

// The field as one value of a semicolon-separated line: inner quotation marks doubled, and the
// whole enclosed in quotation marks when it holds a quotation mark, a comma or a semicolon.
std::string csv_quote(const std::string& field);

#endif
