/* Basic kernel types with the widths of 64-bit Windows: ULONG is 32 bits, WCHAR
 * 16 bits. */
#ifndef WDM_TYPES_H
#define WDM_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef void VOID;
typedef void *PVOID;
typedef int8_t CHAR;
typedef int8_t CCHAR;
typedef uint8_t UCHAR;
typedef uint8_t BOOLEAN;
typedef int16_t SHORT;
typedef int16_t CSHORT;
typedef uint16_t USHORT;
typedef uint16_t WCHAR;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef size_t SIZE_T;
typedef ULONG LCID;
typedef LONG NTSTATUS;
typedef PVOID HANDLE;
typedef ULONG_PTR KAFFINITY;
typedef UCHAR KIRQL;
typedef LONG KPRIORITY;
typedef CCHAR KPROCESSOR_MODE;
typedef ULONG DEVICE_TYPE;
typedef ULONG ACCESS_MASK;

typedef UCHAR *PUCHAR;
typedef USHORT *PUSHORT;
typedef ULONG *PULONG;
typedef WCHAR *PWCH, *PWCHAR, *PWSTR;
typedef const WCHAR *PCWSTR;
typedef CHAR *PCHAR;
typedef const char *PCSTR;
typedef HANDLE *PHANDLE;
typedef KIRQL *PKIRQL;

#define TRUE 1
#define FALSE 0

/* LowPart comes first, so on a little-endian host the two halves overlay QuadPart. A QuadPart of
   -10000 is a relative 1 ms timeout in 100-ns units. */
typedef union _LARGE_INTEGER {
	struct {
		ULONG LowPart;
		LONG HighPart;
	};
	LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER, PHYSICAL_ADDRESS;

/* The string is counted, not terminated: five characters give a Length of 10, and MaximumLength is
   the buffer's capacity in bytes. */
typedef struct _UNICODE_STRING {
	USHORT Length; /* bytes, without a terminator */
	USHORT MaximumLength;
	PWCH Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING *PCUNICODE_STRING;

/* A circular doubly linked list with the head as its sentinel. The list is empty when the head
   points to itself, so InitializeListHead must run before any other use. */
typedef struct _LIST_ENTRY {
	struct _LIST_ENTRY *Flink;
	struct _LIST_ENTRY *Blink;
} LIST_ENTRY, *PLIST_ENTRY;

static inline void InitializeListHead(PLIST_ENTRY head)
{
	head->Flink = head->Blink = head;
}

static inline BOOLEAN IsListEmpty(const LIST_ENTRY *head)
{
	return head->Flink == head;
}

static inline void InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
	entry->Flink = head;
	/* The old tail is read before head->Blink is replaced, so the new entry is linked after it. */
	entry->Blink = head->Blink;
	head->Blink->Flink = entry;
	head->Blink = entry;
}

/* The first entry, unlinked; the head itself when the list is empty. */
static inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head)
{
	/* On an empty list, first is head and both writes leave the head unchanged. The removed
	   entry's own links are not cleared. */
	PLIST_ENTRY first = head->Flink;

	first->Flink->Blink = head;
	head->Flink = first->Flink;
	return first;
}

/* NTSTATUS is signed, so any status with the top bit set, such as 0x80000000, fails; 0 and
   positive values succeed. */
#define NT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)

#define KernelMode 0
#define UserMode 1

#define UNREFERENCED_PARAMETER(p) ((void)(p))

#define CONTAINING_RECORD(address, type, field) \
	((type *)((char *)(address)-offsetof(type, field)))

#define RtlZeroMemory(dst, len) memset((dst), 0, (len))
#define RtlCopyMemory(dst, src, len) memcpy((dst), (src), (len))
/* The fill value comes last here, unlike memset. */
#define RtlFillMemory(dst, len, fill) memset((dst), (fill), (len))

#endif
