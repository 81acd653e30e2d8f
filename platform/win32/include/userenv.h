/* User profiles of the Win32 stand-in. */
#ifndef USERENV_H
#define USERENV_H

#include "win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* *size in characters, terminator included; too small: FALSE, ERROR_INSUFFICIENT_BUFFER and
 * *size set to the size needed. */
BOOL WINAPI GetUserProfileDirectoryA(HANDLE token, LPSTR buffer, LPDWORD size);

#ifdef __cplusplus
}
#endif

#endif
