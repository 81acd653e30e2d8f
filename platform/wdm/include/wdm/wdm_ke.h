/* Kernel executive: IRQL, spin locks, dispatcher objects and waits, fast
 * mutexes, deferred procedure calls, system time, system threads and object
 * references.
 *
 * Every wait and delay runs on the virtual clock. Breaking an IRQL rule stops
 * the process with a bug-check line on standard error, as the real kernel would
 * stop the machine.
 */
#ifndef WDM_KE_H
#define WDM_KE_H

#include "wdm_ntstatus.h"
#include "wdm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PASSIVE_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define HIGH_LEVEL 31

KIRQL KeGetCurrentIrql(void);
void KeRaiseIrql(KIRQL new_irql, PKIRQL old_irql);
void KeLowerIrql(KIRQL new_irql);
KIRQL KeRaiseIrqlToDpcLevel(void);

/* A spin lock is one word; it spins, yielding the processor between tries. */
typedef ULONG_PTR KSPIN_LOCK, *PKSPIN_LOCK;
void KeInitializeSpinLock(PKSPIN_LOCK lock);
void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL old_irql);
void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL old_irql);
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock);

/* Waitable objects start with this header. */
typedef struct _DISPATCHER_HEADER {
	LONG Type;
	LONG SignalState;
} DISPATCHER_HEADER;

typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;

typedef struct _KEVENT {
	DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
void KeClearEvent(PRKEVENT event);
LONG KeReadStateEvent(PRKEVENT event);

typedef enum _KWAIT_REASON { Executive, UserRequest, Suspended } KWAIT_REASON;

/* timeout: NULL waits without limit; a negative value is relative, in 100-ns
 * units. Returns STATUS_SUCCESS or STATUS_TIMEOUT. */
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason,
			       KPROCESSOR_MODE mode, BOOLEAN alertable,
			       PLARGE_INTEGER timeout);

typedef struct _FAST_MUTEX {
	DISPATCHER_HEADER Header;
	PVOID Owner;
	KIRQL OldIrql;
} FAST_MUTEX, *PFAST_MUTEX;

void ExInitializeFastMutex(PFAST_MUTEX mutex);
void ExAcquireFastMutex(PFAST_MUTEX mutex);
void ExReleaseFastMutex(PFAST_MUTEX mutex);

struct _KDPC;
typedef void KDEFERRED_ROUTINE(struct _KDPC *dpc, PVOID context,
			       PVOID argument1, PVOID argument2);
typedef KDEFERRED_ROUTINE *PKDEFERRED_ROUTINE;
struct _DEVICE_OBJECT;
struct _IRP;
typedef void IO_DPC_ROUTINE(struct _KDPC *dpc, struct _DEVICE_OBJECT *device,
			    struct _IRP *irp, PVOID context);
typedef IO_DPC_ROUTINE *PIO_DPC_ROUTINE;

typedef struct _KDPC {
	PKDEFERRED_ROUTINE DeferredRoutine;
	PIO_DPC_ROUTINE IoRoutine; /* set by IoInitializeDpcRequest */
	PVOID DeferredContext;
	PVOID SystemArgument1;
	PVOID SystemArgument2;
	BOOLEAN Inserted;
	struct _KDPC *Next;
	void *Owner; /* the driver that initialised it: what it allocates is its */
} KDPC, *PKDPC, *PRKDPC;

void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context);
/* FALSE when the DPC is already queued. DPCs run at DISPATCH_LEVEL on the
 * interrupt thread. */
BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID argument1, PVOID argument2);
BOOLEAN KeRemoveQueueDpc(PRKDPC dpc);
/* Returns once every DPC queued before the call has run. */
void KeFlushQueuedDpcs(void);

/* The tick is 15.625 ms; KeQueryTimeIncrement gives it in 100-ns units. */
void KeQueryTickCount(PLARGE_INTEGER ticks);
ULONG KeQueryTimeIncrement(void);
/* interval: negative, relative, in 100-ns units. */
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable,
				PLARGE_INTEGER interval);

/* System threads are real threads. A thread object is waitable: it is signalled
 * when the thread has ended. */
typedef struct _KTHREAD *PKTHREAD, *PETHREAD;
typedef void KSTART_ROUTINE(PVOID context);
typedef KSTART_ROUTINE *PKSTART_ROUTINE;
typedef struct _OBJECT_ATTRIBUTES OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;
typedef struct _CLIENT_ID CLIENT_ID, *PCLIENT_ID;
typedef struct _OBJECT_TYPE *POBJECT_TYPE;
extern POBJECT_TYPE *PsThreadType;

#define THREAD_ALL_ACCESS 0x001FFFFFu

NTSTATUS PsCreateSystemThread(PHANDLE thread_handle, ULONG access,
			      POBJECT_ATTRIBUTES attributes, HANDLE process,
			      PCLIENT_ID client_id, PKSTART_ROUTINE start,
			      PVOID context);
/* Ends the calling system thread; does not return. */
void PsTerminateSystemThread(NTSTATUS status);
PKTHREAD KeGetCurrentThread(void);

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK access,
				   POBJECT_TYPE type, KPROCESSOR_MODE mode,
				   PVOID *object, PVOID handle_info);
/* Device and thread objects are counted; the last dereference frees a deleted
 * object. */
void ObReferenceObject(PVOID object);
void ObDereferenceObject(PVOID object);
NTSTATUS ZwClose(HANDLE handle);
/* Waits for the object behind a thread handle, as KeWaitForSingleObject does.
 */
NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable,
			       PLARGE_INTEGER timeout);

#ifdef __cplusplus
}
#endif

#endif
