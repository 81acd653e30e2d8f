/* The small PnP manager: it loads a driver, offers it a PCI function, and sends
 * the PnP and power requests of start, stop and removal to the top of the
 * function's device stack. */
#ifndef WDM_PNP_H
#define WDM_PNP_H

#include "ntddk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* start: the port number the processor uses (the translated resource);
 * bus_start: the address of the range on the PCI bus (the raw resource), which
 * the host bridge moves to start. */
struct wdm_port_range {
	uint32_t start;
	uint32_t length;
	uint32_t bus_start;
};

/* What START_DEVICE hands the driver. The translated list gives the port
 * ranges at start and the interrupt with the system's level, vector and
 * affinity; the raw list the ranges at bus_start and the interrupt as the bus
 * knows it: line as both level and vector, any processor. */
struct wdm_pci_resources {
	unsigned port_count;
	struct wdm_port_range ports[4];
	int has_interrupt;
	ULONG level;
	ULONG vector;
	KAFFINITY affinity;
	UCHAR share;
	USHORT flags;
	ULONG line;
};

/* The physical device object of the card's function, owned by the PCI bus
 * driver. */
PDEVICE_OBJECT wdm_pnp_create_pdo(void);
void wdm_pnp_delete_pdo(PDEVICE_OBJECT pdo);

/* Runs the driver's entry with the registry path of its service key. */
NTSTATUS wdm_pnp_load_driver(PDRIVER_INITIALIZE entry, const char *service,
			     PDRIVER_OBJECT *driver);
void wdm_pnp_unload_driver(PDRIVER_OBJECT driver);
NTSTATUS wdm_pnp_add_device(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo);

NTSTATUS wdm_pnp_start_device(PDEVICE_OBJECT pdo,
			      const struct wdm_pci_resources *resources);
/* A request without parameters (stop, removal and their queries and cancels).
 */
NTSTATUS wdm_pnp_send(PDEVICE_OBJECT pdo, UCHAR minor);
/* *relations receives the list the stack returned (or NULL); free it with
 * wdm_pnp_free_relations, which also drops the references of its entries. */
NTSTATUS wdm_pnp_query_relations(PDEVICE_OBJECT pdo, DEVICE_RELATION_TYPE type,
				 PDEVICE_RELATIONS *relations);
void wdm_pnp_free_relations(PDEVICE_RELATIONS relations);
NTSTATUS wdm_power_send(PDEVICE_OBJECT pdo, UCHAR minor, POWER_STATE_TYPE type,
			POWER_STATE state);

/* One buffered device control request to the top of device's stack, the way the
 * I/O manager sends it: a system buffer of max(in_len, out_len) bytes that holds
 * the input and then the pool's poison byte, and the Information bytes copied to
 * out only on success. A success that reports more than out_len stops the
 * machine. A length without its buffer gives STATUS_INVALID_PARAMETER and no
 * request. */
NTSTATUS wdm_io_device_control(PDEVICE_OBJECT device, ULONG code,
			       const void *in, ULONG in_len, void *out,
			       ULONG out_len, ULONG *information);
/* A request without parameters (create, cleanup, close) to the top of device's
 * stack, about no file. */
NTSTATUS wdm_io_send_major(PDEVICE_OBJECT device, UCHAR major);

/* A user program's open of device: a new file object, and IRP_MJ_CREATE with
 * it to the top of the device's stack. NULL, with *status the create's failure,
 * when the create fails. */
PFILE_OBJECT wdm_io_open(PDEVICE_OBJECT device, NTSTATUS *status);
/* wdm_io_device_control on the file's device, the request naming the file. The
 * caller keeps the file open until the call returns. */
NTSTATUS wdm_io_file_device_control(PFILE_OBJECT file, ULONG code,
				    const void *in, ULONG in_len, void *out,
				    ULONG out_len, ULONG *information);
/* The last handle to file closes: IRP_MJ_CLEANUP at once, even while requests
 * of the file are outstanding (the driver cancels what it queued for the file),
 * then IRP_MJ_CLOSE once the last of them is completed, or at once when none
 * is. The file object is gone after its close. */
void wdm_io_close(PFILE_OBJECT file);

#ifdef __cplusplus
}
#endif

#endif
