/* Memory descriptor lists: a buffer of a requestor described for a driver,
 * which reaches it through its mapping into system space. */
#ifndef WDM_MDL_H
#define WDM_MDL_H

#include "wdm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MDL_MAPPED_TO_SYSTEM_VA 0x0001
#define MDL_SOURCE_IS_NONPAGED_POOL 0x0004

typedef struct _MDL {
	struct _MDL *Next;
	CSHORT Size;
	CSHORT MdlFlags;
	PVOID MappedSystemVa;
	PVOID StartVa; /* page-aligned, in the requestor's address space */
	ULONG ByteCount;
	ULONG ByteOffset;
} MDL, *PMDL;

typedef enum _MM_PAGE_PRIORITY {
	LowPagePriority = 0,
	NormalPagePriority = 16,
	HighPagePriority = 32
} MM_PAGE_PRIORITY;

#define MmGetMdlVirtualAddress(mdl) \
	((PVOID)((PUCHAR)(mdl)->StartVa + (mdl)->ByteOffset))
#define MmGetMdlByteCount(mdl) ((mdl)->ByteCount)

/* The buffer's address in system space, mapped now if it is not yet; NULL when
 * no mapping can be had. */
PVOID MmGetSystemAddressForMdlSafe(PMDL mdl, MM_PAGE_PRIORITY priority);

#ifdef __cplusplus
}
#endif

#endif
