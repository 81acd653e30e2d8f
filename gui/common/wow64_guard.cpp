/*
 * Looks the WOW64 functions up in kernel32 at run time and turns redirection off only in a WOW64
 * process where all three exist. The destructor reverts only a successful disable.
 */
#include "wow64_guard.h"

#include "module_function.h"

Wow64FsRedirectionGuard::Wow64FsRedirectionGuard() {
    isWow64Process_ = module_function<IsWow64ProcessCall>("kernel32", "IsWow64Process");
    if (!isWow64Process_)
        return;
    BOOL wow64 = FALSE;
    if (!isWow64Process_(GetCurrentProcess(), &wow64) || !wow64)
        return;
    disable_ = module_function<DisableCall>("kernel32", "Wow64DisableWow64FsRedirection");
    revert_ = module_function<RevertCall>("kernel32", "Wow64RevertWow64FsRedirection");
    if (!disable_ || !revert_)
        return;
    disabled_ = disable_(&oldState_);
}

Wow64FsRedirectionGuard::~Wow64FsRedirectionGuard() {
    if (disabled_)
        revert_(oldState_);
}
