/* Controls of the simulated kernel for the PnP manager, the gateway and tests:
 * the registry table, port ranges, the interrupt line, debugger lines, fault
 * injection and counters. */
#ifndef WDM_SIM_H
#define WDM_SIM_H

#include <stddef.h>
#include <stdint.h>

#include "ntddk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stops the interrupt thread and forgets the registry, port ranges, debugger
 * lines, faults and counters. Call it with no driver loaded. */
void wdm_kernel_reset(void);

/* Registry: keys are absolute paths ("\\Registry\\Machine\\...") compared
 * without regard to case. Setting a value creates its key. */
void wdm_registry_set_dword(const char *key, const char *name, uint32_t value);
void wdm_registry_create_key(const char *key);
void wdm_registry_delete_key(const char *key);

/* Port ranges: accesses inside [base, base + length) reach the handlers with
 * the offset from base. Reads of unmapped ports give all ones; writes to them
 * are dropped. */
struct wdm_port_ops {
	uint16_t (*read16)(void *ctx, uint16_t offset);
	void (*write16)(void *ctx, uint16_t offset, uint16_t value);
	uint32_t (*read32)(void *ctx, uint16_t offset);
	void (*write32)(void *ctx, uint16_t offset, uint32_t value);
};
void wdm_port_map(uint32_t base, uint32_t length,
		  const struct wdm_port_ops *ops, void *ctx);
void wdm_port_unmap_all(void);

/* The level of the interrupt line behind vector. The service routines connected
 * to it run on the interrupt thread while the line is high. */
void wdm_interrupt_line_set(ULONG vector, int level);
/* Returns once no service routine or DPC is due or running, or after 16 rounds
 * of a line that keeps firing. */
void wdm_interrupt_quiesce(void);
unsigned wdm_interrupts_connected(void);
/* The handshake of a test with the driver's threads: returns once no service
 * routine or DPC is due or running and every system thread is blocked in an
 * untimed wait (an event, a thread, a fast mutex) for something that has not
 * happened. A system thread sleeping on the held clock never settles. */
void wdm_settle(void);

/* Lines written by DbgPrint, without their line ends. */
size_t wdm_dbg_line_count(void);
/* Copies line i (terminated, cut to size) into buf; 0 when there is no such
 * line. */
size_t wdm_dbg_line(size_t i, char *buf, size_t size);
void wdm_dbg_clear(void);

enum wdm_fault {
	WDM_FAULT_CREATE_DEVICE, /* IoCreateDevice returns the status */
	WDM_FAULT_CREATE_LINK,	 /* IoCreateSymbolicLink returns the status */
	WDM_FAULT_POOL,		 /* ExAllocatePool* returns NULL */
	WDM_FAULT_ATTACH,	 /* IoAttachDeviceToDeviceStack returns NULL */
	WDM_FAULT_CREATE_THREAD, /* PsCreateSystemThread returns the status */
	WDM_FAULT_REFERENCE, /* ObReferenceObjectByHandle returns the status */
	WDM_FAULT_CONNECT,   /* IoConnectInterrupt returns the status */
	WDM_FAULT_REGISTRY,  /* RtlQueryRegistryValues returns the status */
	WDM_FAULT_MAP_MDL,   /* MmGetSystemAddressForMdlSafe returns NULL */
	WDM_FAULT_COUNT
};
/* The call after skip further calls of that kind fails once with status. */
void wdm_fault_inject(enum wdm_fault point, unsigned skip, NTSTATUS status);
void wdm_fault_clear(void);

/* Counters of what the driver asked for. */
unsigned wdm_relations_invalidated(void);
unsigned wdm_hard_errors_reported(void);
/* System threads that have been created and not yet ended. */
unsigned wdm_threads_running(void);
/* Threads of any kind blocked in an untimed wait (an event, a thread, a fast
 * mutex) for something that has not happened. */
unsigned wdm_threads_blocked(void);
/* Pool blocks allocated and not freed. */
size_t wdm_pool_blocks(void);
/* The size a pool block was allocated with; 0 for anything else. */
size_t wdm_pool_block_size(const void *block);

/* The device object a name ("\\Device\\x") or a link ("\\DosDevices\\x") leads
 * to, or NULL. */
PDEVICE_OBJECT wdm_lookup_device(const char *name);
/* The target name of a link, or NULL. The text stays valid until the link is
 * deleted. */
const char *wdm_link_target(const char *link);

#ifdef __cplusplus
}
#endif

#endif
