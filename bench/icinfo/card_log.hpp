// A card whose main log holds a chosen number of records, as the log benchmarks need it.
#pragma once

#include <win32_testing.hpp>

namespace bench {

// Gives the card of the PC a main log of records, made of the default records over and over.
void set_main_log(const win32::TemporaryPc& pc, int records);

} // namespace bench
