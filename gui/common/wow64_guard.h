// Switches WOW64 file-system redirection off for the calling thread while it lives, so that a
// 32-bit program under 64-bit Windows lists the real system folder.
#ifndef WOW64_GUARD_H
#define WOW64_GUARD_H

#include <windows.h>

class Wow64FsRedirectionGuard {
public:
    Wow64FsRedirectionGuard();
    ~Wow64FsRedirectionGuard();
    Wow64FsRedirectionGuard(const Wow64FsRedirectionGuard&) = delete;
    Wow64FsRedirectionGuard& operator=(const Wow64FsRedirectionGuard&) = delete;

private:
    using IsWow64ProcessCall = BOOL(WINAPI*)(HANDLE, PBOOL);
    using DisableCall = BOOL(WINAPI*)(PVOID*);
    using RevertCall = BOOL(WINAPI*)(PVOID);

    bool disabled_ = false;
    IsWow64ProcessCall isWow64Process_ = nullptr;
    DisableCall disable_ = nullptr;
    RevertCall revert_ = nullptr;
    PVOID oldState_ = nullptr;
};

#endif
