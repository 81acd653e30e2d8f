/* Safe string formatting into counted wide buffers. */
#ifndef NTSTRSAFE_H
#define NTSTRSAFE_H

#include "wdm/wdm_ntstatus.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into dest (dest_bytes bytes, terminator included). The format text is
 * ASCII; the conversions are those of the C library's printf for numbers and
 * characters (no string arguments). STATUS_BUFFER_OVERFLOW when the text was
 * cut; dest is terminated either way. */
NTSTATUS RtlStringCbPrintfW(PWSTR dest, SIZE_T dest_bytes, PCWSTR format, ...);

#ifdef __cplusplus
}
#endif

#endif
