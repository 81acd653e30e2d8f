/* Code pages of the Win32 stand-in: 866, 1251, KOI8-R (20866) and UTF-8, with the ANSI and OEM
 * code pages taken from the simulated PC. */
#ifndef WIN32_TEXT_H
#define WIN32_TEXT_H

#include "win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define WC_ERR_INVALID_CHARS 0x00000080u

/* size 0: returns the wide characters needed. A byte the code page does not define fails with
 * ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS, else becomes U+FFFD (UTF-8). */
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                               int size);
/* A character the target lacks becomes its default character ('?' unless one is given) and sets
 * *used_default; UTF-8 takes neither a default character nor the flag. */
int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int length, LPSTR text,
                               int size, LPCSTR default_char, LPBOOL used_default);

UINT WINAPI GetACP(void);
UINT WINAPI GetOEMCP(void);
UINT WINAPI GetConsoleOutputCP(void);
UINT WINAPI GetConsoleCP(void);

#ifdef __cplusplus
}
#endif

#endif
