// A function of a system module looked up at run time, or none when the module lacks it (an
// older Windows).
#pragma once

#include <windows.h>

template <typename Function> Function module_function(const char* module, const char* name) {
    HMODULE handle = GetModuleHandleA(module);
    if (!handle)
        return nullptr;
    // Through a generic function pointer: FARPROC has no parameters of its own.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}
