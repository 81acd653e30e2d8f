// Recording of the calls that call_record.hpp lists.
#ifndef WIN32_CALL_RECORD_INTERNAL_HPP
#define WIN32_CALL_RECORD_INTERNAL_HPP

#include "win32_base.h"

#include <cstdint>
#include <string>

namespace win32 {

// Records one call and returns its result; a failed call records the last error it set.
uint32_t record_call(const char* function, const std::string& argument, uint32_t result,
                     bool failed);

} // namespace win32

#endif
