/* The user-mode gateway into the simulated Windows kernel.
 *
 * wdm_host_start boots the kernel with the tavrel driver bound to a card: the
 * PnP manager loads the driver, adds and starts its device for the card's
 * function. Control requests then reach the driver the way DeviceIoControl does
 * with METHOD_BUFFERED: one system buffer of max(in, out) bytes, and the
 * driver's Information bytes copied back to out only on success.
 */
#ifndef WDM_HOST_H
#define WDM_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct card;

/* 0, or the NTSTATUS that loading the driver or starting its device failed
 * with. */
int wdm_host_start(struct card *card);

/* Removes the device and unloads the driver; open handles become invalid. */
void wdm_host_stop(void);

/* Opens the device that the DOS device link names ("hw_tpm_0"); NULL if there
 * is no such link. */
void *wdm_host_open(const char *dos_name);

/* Sends one control request and waits for its completion. Returns the request's
 * NTSTATUS; *information (when not NULL) receives the byte count, 0 on failure.
 */
int32_t wdm_host_device_io_control(void *h, uint32_t code, const void *in,
				   uint32_t in_len, void *out, uint32_t out_len,
				   uint32_t *information);

void wdm_host_close(void *h);

/* Lets the driver's threads settle and the PnP manager make the passes that
 * the driver's changed bus relations call for: a card's disk comes or goes. */
void wdm_host_settle(void);

/* Opens the card's disk, the driver's child disk as the disk class layer
 * claimed it; NULL while there is none. Control requests on the handle go to
 * the disk device; wdm_host_close closes it. */
void *wdm_host_open_disk(void);

/* 0, or the NTSTATUS of the failure; STATUS_NO_SUCH_DEVICE once the handle's
 * disk is gone. */
int32_t wdm_host_disk_length(void *h, uint64_t *bytes);
int32_t wdm_host_disk_read(void *h, uint64_t offset, void *buffer,
			   uint32_t length, uint32_t *done);
int32_t wdm_host_disk_write(void *h, uint64_t offset, const void *buffer,
			    uint32_t length, uint32_t *done);

#ifdef __cplusplus
}
#endif

#endif
