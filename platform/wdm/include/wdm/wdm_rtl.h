/* Run-time library, pool, registry queries, port I/O and debugger output. */
#ifndef WDM_RTL_H
#define WDM_RTL_H

#include <string.h>

#include "wdm_ntstatus.h"
#include "wdm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum _POOL_TYPE {
	NonPagedPool = 0,
	PagedPool = 1,
	NonPagedPoolNx = 512
} POOL_TYPE;

/* Paged pool only below DISPATCH_LEVEL. NULL when the pool is exhausted. */
PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag);
PVOID ExAllocatePool(POOL_TYPE type, SIZE_T size);
void ExFreePoolWithTag(PVOID block, ULONG tag);
void ExFreePool(PVOID block);

void RtlInitUnicodeString(PUNICODE_STRING string, PCWSTR source);
/* TRUE when equal; case-insensitive compares ASCII letters without regard to
 * case. */
BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b,
			      BOOLEAN case_insensitive);

#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

#define RTL_REGISTRY_ABSOLUTE 0
#define RTL_REGISTRY_OPTIONAL 0x80000000u

#define RTL_QUERY_REGISTRY_SUBKEY 0x00000001u
#define RTL_QUERY_REGISTRY_REQUIRED 0x00000004u
#define RTL_QUERY_REGISTRY_NOVALUE 0x00000008u
#define RTL_QUERY_REGISTRY_DIRECT 0x00000020u
#define RTL_QUERY_REGISTRY_TYPECHECK 0x00000100u
#define RTL_QUERY_REGISTRY_TYPECHECK_SHIFT 24

typedef NTSTATUS RTL_QUERY_REGISTRY_ROUTINE(PWSTR name, ULONG type, PVOID data,
					    ULONG length, PVOID context,
					    PVOID entry_context);
typedef RTL_QUERY_REGISTRY_ROUTINE *PRTL_QUERY_REGISTRY_ROUTINE;

typedef struct _RTL_QUERY_REGISTRY_TABLE {
	PRTL_QUERY_REGISTRY_ROUTINE QueryRoutine;
	ULONG Flags;
	PWSTR Name;
	PVOID EntryContext;
	ULONG DefaultType;
	PVOID DefaultData;
	ULONG DefaultLength;
} RTL_QUERY_REGISTRY_TABLE, *PRTL_QUERY_REGISTRY_TABLE;

/* Walks the table up to its all-zero entry. Only RTL_REGISTRY_ABSOLUTE paths
 * and direct queries (RTL_QUERY_REGISTRY_DIRECT) of REG_DWORD values are
 * served; a direct REG_DWORD value is stored as a ULONG at EntryContext. A
 * missing key fails with STATUS_OBJECT_NAME_NOT_FOUND unless
 * RTL_REGISTRY_OPTIONAL is given; a missing value takes the entry's default, or
 * fails with STATUS_OBJECT_NAME_NOT_FOUND when the entry is required. */
NTSTATUS RtlQueryRegistryValues(ULONG relative_to, PCWSTR path,
				PRTL_QUERY_REGISTRY_TABLE table, PVOID context,
				PVOID environment);

/* Port I/O: the port address is a port number, never dereferenced. A buffer
 * may lie at any address, as for the processor's string instructions. */
USHORT READ_PORT_USHORT(PUSHORT port);
ULONG READ_PORT_ULONG(PULONG port);
void WRITE_PORT_USHORT(PUSHORT port, USHORT value);
void WRITE_PORT_ULONG(PULONG port, ULONG value);
void READ_PORT_BUFFER_ULONG(PULONG port, PULONG buffer, ULONG count);
void WRITE_PORT_BUFFER_ULONG(PULONG port, PULONG buffer, ULONG count);

/* Debugger output; the stand-in keeps each line for tests. */
ULONG DbgPrint(PCSTR format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif
