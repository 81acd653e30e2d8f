// Text from one code page into another through the Win32 conversions, as the run-time start-up
// of a program needs it.
#pragma once

#include "win32_text.h"

#include <string>

namespace win32 {

// The text in code page `to`; unchanged when it cannot be converted: a code page this PC lacks,
// or, with MB_ERR_INVALID_CHARS among the flags, a text not valid in code page `from`.
std::string recode(const std::string& text, UINT from, UINT to, DWORD flags = 0);

} // namespace win32
