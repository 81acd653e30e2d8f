// Record numbers typed by the user, read with range checks: a number too large for any record
// is saturated, so it is "not found" rather than wrapped onto another record.
#pragma once

#include <optional>
#include <string>

// The argument of -r: one or more decimal digits and nothing else; none for anything else.
std::optional<long long> parse_option_record_number(const std::string& text);

// The argument of the command '-': leading blanks and a sign are accepted, reading stops at the
// first other character, and no digits read as 0.
long long parse_command_record_number(const std::string& text);
