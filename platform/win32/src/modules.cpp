// The loaded modules a program can look functions up in at run time.
#include "paths.hpp"
#include "pc.hpp"
#include "win32_files.h"
#include "win32_system.h"

#include <cstring>
#include <strings.h>

namespace win32 {
namespace {

struct Export {
    const char* name;
    FARPROC address;
};

template <typename F> FARPROC as_proc(F* function) {
    return reinterpret_cast<FARPROC>(function);
}

const Export kernel32_exports[] = {
    {"GetFinalPathNameByHandleA", as_proc(&GetFinalPathNameByHandleA)},
    {"IsWow64Process", as_proc(&IsWow64Process)},
    {"Wow64DisableWow64FsRedirection", as_proc(&Wow64DisableWow64FsRedirection)},
    {"Wow64RevertWow64FsRedirection", as_proc(&Wow64RevertWow64FsRedirection)},
};

// The one module that has exports here; its handle is the address of its table.
HMODULE kernel32() {
    return reinterpret_cast<HMODULE>(const_cast<Export*>(kernel32_exports));
}

bool names_kernel32(const char* module) {
    return strcasecmp(module, "kernel32") == 0 || strcasecmp(module, "kernel32.dll") == 0;
}

// The program's own module.
HMODULE program_module() {
    static char marker;
    return reinterpret_cast<HMODULE>(&marker);
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR module) {
    if (!module)
        return program_module();
    if (names_kernel32(module))
        return kernel32();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == kernel32() && name && pc().config().missing_procs.count(name) == 0)
        for (const Export& e : kernel32_exports)
            if (std::strcmp(e.name, name) == 0)
                return e.address;
    SetLastError(module == kernel32() || module == program_module() ? ERROR_PROC_NOT_FOUND
                                                                    : ERROR_INVALID_HANDLE);
    return nullptr;
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module && module != program_module()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string name = module_file_name();
    if (size == 0)
        return 0;
    // Too small: the name is cut to fit with its terminator and the size is returned.
    if (name.size() >= size) {
        std::memcpy(buffer, name.c_str(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}
