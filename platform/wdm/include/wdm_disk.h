/* The storage side of the system above a child disk device: SCSI request
 * blocks sent as the disk class driver sends them, and the disk class layer
 * through which user mode reaches a physical drive. */
#ifndef WDM_DISK_H
#define WDM_DISK_H

#include "srb.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WDM_SECTOR_SIZE 512u

/* Where the data of a request lies. */
enum wdm_data_space {
	/* the class driver's own nonpaged buffer: DataBuffer is its address */
	WDM_DATA_NONPAGED,
	/* a requestor's buffer: DataBuffer is an address of the requestor's
	 * space, which the driver reaches through the MDL's system mapping */
	WDM_DATA_REQUESTOR
};

/* Sends srb to the top of device's stack in an IRP_MJ_INTERNAL_DEVICE_CONTROL
 * request of the calling thread and waits for it. With a buffer, the request
 * carries an MDL that describes [buffer, buffer + length) and the SRB's
 * DataBuffer is the MDL's virtual address plus offset; without one it carries
 * no MDL and DataBuffer is NULL. *information receives the request's byte
 * count. */
NTSTATUS wdm_scsi_execute(PDEVICE_OBJECT device, PSCSI_REQUEST_BLOCK srb,
			  enum wdm_data_space space, void *buffer, ULONG length,
			  ULONG offset, ULONG *information);

struct wdm_disk;

/* Claims a started disk device: TEST UNIT READY, READ CAPACITY and the
 * adapter's transfer limit from its storage query. */
NTSTATUS wdm_disk_claim(PDEVICE_OBJECT device, struct wdm_disk **disk);
void wdm_disk_release(struct wdm_disk *disk);
PDEVICE_OBJECT wdm_disk_device(const struct wdm_disk *disk);

/* The medium's length in bytes, read anew with READ CAPACITY. */
NTSTATUS wdm_disk_length(struct wdm_disk *disk, ULONGLONG *bytes);
/* Whole sectors at a sector-aligned offset (else STATUS_INVALID_PARAMETER),
 * in READ(10) or WRITE(10) requests of at most the adapter's transfer limit.
 * A read or write starting at the end moves nothing; one that runs past it is
 * refused. *done receives the bytes moved. */
NTSTATUS wdm_disk_read(struct wdm_disk *disk, ULONGLONG offset, void *buffer,
		       ULONG length, ULONG *done);
NTSTATUS wdm_disk_write(struct wdm_disk *disk, ULONGLONG offset,
			const void *buffer, ULONG length, ULONG *done);

#ifdef __cplusplus
}
#endif

#endif
