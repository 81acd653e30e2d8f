/* Registry of the Win32 stand-in: key handles and the predefined root keys. */
#ifndef WINREG_H
#define WINREG_H

#include "win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct win32_registry_key* HKEY;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)0x80000004u)
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)0x80000005u)

#ifdef __cplusplus
}
#endif

#endif
