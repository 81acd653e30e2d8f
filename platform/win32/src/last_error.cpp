#include "win32_base.h"

namespace {
// Each thread keeps its own last error, as on Windows.
thread_local DWORD last_error = ERROR_SUCCESS;
} // namespace

extern "C" DWORD WINAPI GetLastError(void) {
    return last_error;
}

extern "C" void WINAPI SetLastError(DWORD error) {
    last_error = error;
}
