// How the reports write numbers, dates, times and byte strings. Every helper returns a string, so
// no report leaves a number base or a fill character behind on the stream.
#ifndef ICINFO_REPORT_FIELDS_H
#define ICINFO_REPORT_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "card_requests.h"

// value in decimal, padded on the left with '0' to digits characters (a larger value in full).
std::string zero_padded(unsigned value, int digits);

// hh:mm
std::string time_text(unsigned hours, unsigned minutes);

// dd/mm/yyyy with the year padded to year_digits (1: no padding).
std::string date_text(unsigned day, unsigned month, unsigned year, int year_digits);

// Each byte as two upper-case hexadecimal digits, separator between them.
std::string hex_bytes(const uint8_t* bytes, std::size_t count, const char* separator);

// The value in upper-case hexadecimal without padding.
std::string hex_number(unsigned value);

// The four names as quoted CSV fields with ";" between them.
std::string csv_names(const PersonNames& names);

// The four text-report lines of a person's names.
void print_name_lines(const PersonNames& names, std::ostream& out);

#endif
