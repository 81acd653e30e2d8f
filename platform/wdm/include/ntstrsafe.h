/* Safe string formatting into counted wide buffers. */
#ifndef NTSTRSAFE_H
#define NTSTRSAFE_H

#include "wdm/wdm_ntstatus.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into dest (dest_bytes bytes, terminator included). The conversions
 * are those of the C library's printf for numbers (with the length modifiers
 * h, l, ll and I64); as in wide formatting, %s takes a wide string and %c a
 * wide character, %S a narrow string and %C a narrow character. A narrow
 * character above 0x7F is not converted and becomes '?'. STATUS_BUFFER_OVERFLOW
 * when the text was cut; dest is terminated either way. */
NTSTATUS RtlStringCbPrintfW(PWSTR dest, SIZE_T dest_bytes, PCWSTR format, ...);

#ifdef __cplusplus
}
#endif

#endif
