// The seven report commands of icinfo: text for a person, or with csv set DeviceInfoCsv (a
// header line, then semicolon-separated rows). Each returns whether it printed its report.
#ifndef ICINFO_REPORTS_H
#define ICINFO_REPORTS_H

#include <cstdint>

#include "console.h"

bool print_totals(bool csv, Console& console);
bool print_aum_check(Console& console); // text only
bool print_device_id(bool csv, Console& console);
bool print_current_user(bool csv, Console& console);

// Records numbered from 1; a start below 1 counts as 1. A negative count runs to the end.
bool print_user_db(int32_t start, int32_t count, bool csv, Console& console);

// Records numbered from 0; a negative start counts as 0. An empty log succeeds.
bool print_integrity_log(int32_t start, int32_t count, bool csv, Console& console);
bool print_main_log(int32_t start, int32_t count, bool csv, Console& console);

#endif
