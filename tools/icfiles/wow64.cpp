/*
 * Looks up the two kernel32 functions at run time and turns off file-system redirection only when
 * the process is running under WOW64. If either function is missing or the check fails, nothing
 * changes.
 */
#include "wow64.h"

#include "module_function.h"

#include <windows.h>

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using Wow64DisableWow64FsRedirectionFn = BOOL(WINAPI*)(PVOID*);

} // namespace

void disable_wow64_fs_redirection() {
    auto is_wow64_process = module_function<IsWow64ProcessFn>("kernel32", "IsWow64Process");
    auto disable_redirection = module_function<Wow64DisableWow64FsRedirectionFn>(
        "kernel32", "Wow64DisableWow64FsRedirection");
    BOOL wow64 = FALSE;
    if (!is_wow64_process || !disable_redirection ||
        !is_wow64_process(GetCurrentProcess(), &wow64) || !wow64)
        return;
    PVOID previous = nullptr;
    disable_redirection(&previous);
}
