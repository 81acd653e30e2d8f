/* The PnP manager's side of the devices a bus driver enumerates: the queries it
 * sends a new child, its pass over bus relations that a driver reported as
 * changed, and the children it knows. A child disk is claimed by the disk class
 * layer (wdm_disk.h) once started. */
#ifndef WDM_CHILDREN_H
#define WDM_CHILDREN_H

#include "ntddk.h"

#ifdef __cplusplus
extern "C" {
#endif

struct wdm_disk;

/* IRP_MN_QUERY_ID: *text receives the bus driver's pool buffer (free it with
 * ExFreePool), or NULL. */
NTSTATUS wdm_pnp_query_id(PDEVICE_OBJECT device, BUS_QUERY_ID_TYPE type,
			  PWCHAR *text);
/* IRP_MN_QUERY_DEVICE_TEXT for locale; *text as for wdm_pnp_query_id. */
NTSTATUS wdm_pnp_query_text(PDEVICE_OBJECT device, DEVICE_TEXT_TYPE type,
			    LCID locale, PWCHAR *text);
/* IRP_MN_QUERY_CAPABILITIES with caps as the caller prepared it. */
NTSTATUS wdm_pnp_query_capabilities(PDEVICE_OBJECT device,
				    PDEVICE_CAPABILITIES caps);

/* The locale of the device texts the PnP manager asks for (0x409 at reset). */
void wdm_pnp_set_locale(LCID locale);

/* A child as the PnP manager found it. */
struct wdm_child {
	PDEVICE_OBJECT device;
	char device_id[128];
	char instance_id[64];
	char description[192]; /* UTF-8 */
	struct wdm_disk *disk; /* the disk class layer's, NULL for no disk */
};

/* The pass the PnP manager makes over pdo's bus relations: it queries them,
 * identifies and starts each new child (a disk is then claimed by the disk
 * class layer) and removes each child no longer reported. Returns the number
 * of children known after it. */
unsigned wdm_pnp_enumerate(PDEVICE_OBJECT pdo);
/* Lets the driver's threads settle and makes the passes that relations
 * invalidated since the last one call for, until none is due. */
void wdm_pnp_run(PDEVICE_OBJECT pdo);
/* Removes every child of pdo (before pdo's own removal). */
void wdm_pnp_remove_children(PDEVICE_OBJECT pdo);
/* Child i of pdo, or NULL. Valid until the next pass. */
const struct wdm_child *wdm_pnp_child(PDEVICE_OBJECT pdo, unsigned i);

#ifdef __cplusplus
}
#endif

#endif
