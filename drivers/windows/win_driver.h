/* The tavrel driver's shared state: the main device's extension, the
 * driver-wide values and the entry points of its units.
 */
#ifndef WIN_DRIVER_H
#define WIN_DRIVER_H

#include <ntddk.h>

#include "tavrel_driver.h"
#include "tvrl_lpc.h"

#define WIN_POOL_TAG 0x6C767254u /* "Trvl" */
#define WIN_MAX_DEVICE_NUMBER 256

/* PnP states of the main device and of the child disk device. */
enum win_pnp_state {
	WIN_PNP_NOT_STARTED = 0,
	WIN_PNP_STARTED = 1,
	WIN_PNP_STOP_PENDING = 2,
	WIN_PNP_STOPPED = 3,
	WIN_PNP_REMOVE_PENDING = 4,
	WIN_PNP_REMOVED = 6,
};

/* The microSD card as the card configuration found it. */
struct win_sd_card {
	UCHAR valid;
	UCHAR type; /* 0 none, 1 MMC, 2 SD, 3 SDHC */
	ULONG ocr;
	ULONG cid[4];
	ULONG csd[4];
	ULONG rca;
	ULONGLONG capacity;
};

/* A programmed-I/O data phase under way. */
struct win_sd_transfer {
	PUCHAR buffer;
	UCHAR done;
	UCHAR error;
	ULONG length;
	ULONG position;
};

struct win_fdo_extension {
	PDRIVER_OBJECT driver;
	PDEVICE_OBJECT self;
	BOOLEAN is_main;

	int pnp_state;
	int prev_pnp_state;

	PDEVICE_OBJECT pdo;
	PDEVICE_OBJECT lower;
	PDEVICE_OBJECT child;

	UNICODE_STRING device_name;
	PWCH device_name_buffer;
	UNICODE_STRING link_name;
	PWCH link_name_buffer;
	BOOLEAN link_created;

	FAST_MUTEX mutex;

	ULONG_PTR ctrl_base;
	ULONG_PTR sd_base;
	KIRQL irq_level;
	ULONG irq_vector;
	KAFFINITY irq_affinity;
	UCHAR irq_share;
	USHORT irq_flags;
	PKINTERRUPT interrupt;

	ULONG irq_count;
	USHORT isr_status;
	ULONG isr_sd_status;

	/* Requests that StartIo handed over and the worker has not yet taken,
	 * in order. */
	KSPIN_LOCK work_lock;
	LIST_ENTRY work_list;
	BOOLEAN worker_closed;
	PETHREAD worker_thread;
	PETHREAD detect_thread;
	BOOLEAN stop_threads;

	KEVENT worker_event;
	KEVENT detect_event;
	KEVENT sd_event;

	/* Card state of the microSD slot. */
	BOOLEAN card_present;
	BOOLEAN card_detect_busy;
	struct win_sd_card card;
	struct win_sd_transfer transfer;
	ULONG cmd_status;
	KSPIN_LOCK sd_enable_lock;
	KSPIN_LOCK sd_cmd_lock;
};

/* The child's extension starts like the main one, so that the main-device flag
 * tells them apart. */
struct win_pdo_extension {
	PDRIVER_OBJECT driver;
	PDEVICE_OBJECT self;
	BOOLEAN is_main;
	int pnp_state;
	int prev_pnp_state;
	PDEVICE_OBJECT main_device;
};

extern ULONG win_removable_disk_flag;
extern ULONG win_prevent_removal_flag;

/* The main extension of either device object. */
struct win_fdo_extension *win_main_extension(PDEVICE_OBJECT device);
void win_set_pnp_state(int *state, int *previous, int new_state);

/* Register access on the two port bases found at start. */
USHORT win_ctrl_read(struct win_fdo_extension *ext, USHORT offset);
void win_ctrl_write(struct win_fdo_extension *ext, USHORT offset, USHORT value);
ULONG win_sd_read(struct win_fdo_extension *ext, USHORT offset);
void win_sd_write(struct win_fdo_extension *ext, USHORT offset, ULONG value);

DRIVER_ADD_DEVICE win_add_device;
DRIVER_UNLOAD win_unload;
DRIVER_DISPATCH win_dispatch_create_close;
DRIVER_DISPATCH win_dispatch_queue_irp;
DRIVER_DISPATCH win_dispatch_pnp;
DRIVER_DISPATCH win_dispatch_power;
DRIVER_STARTIO win_start_io;
IO_COMPLETION_ROUTINE win_irp_completion_signal;
KSERVICE_ROUTINE win_isr;
IO_DPC_ROUTINE win_dpc;
KSTART_ROUTINE win_irp_worker_thread;
KSTART_ROUTINE win_card_detect_thread;

NTSTATUS win_fdo_pnp(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS win_pdo_pnp(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS win_start_device(PDEVICE_OBJECT device, PIRP irp);

/* Ends both threads: stop flag, event, wait, release. Safe when either never
 * started. */
void win_stop_threads(struct win_fdo_extension *ext);
/* Interrupts off, the service routine disconnected and its DPCs run. */
void win_disconnect_interrupt(struct win_fdo_extension *ext);
/* Refuses the requests left for the worker and every later one. */
void win_close_work(struct win_fdo_extension *ext);
/* Completes a request that can no longer run, and starts the next one. */
void win_refuse_request(PDEVICE_OBJECT device, PIRP irp);

/* The CID's product name (first character first), revision and serial. */
void win_cid_product_name(const struct win_sd_card *card, UCHAR name[5]);
UCHAR win_cid_revision(const struct win_sd_card *card);
ULONG win_cid_serial(const struct win_sd_card *card);

/* The child's identifier and text queries: the request's status, with the
 * pool buffer of the answer in its information on success. */
NTSTATUS win_pdo_query_id(struct win_fdo_extension *ext, PIRP irp);
NTSTATUS win_pdo_query_text(struct win_fdo_extension *ext, PIRP irp);
NTSTATUS win_pdo_query_capabilities(struct win_fdo_extension *ext, PIRP irp);
/* A synchronous capabilities query to the top of device's stack. */
NTSTATUS win_query_lower_capabilities(PDEVICE_OBJECT device,
				      PDEVICE_CAPABILITIES caps);

NTSTATUS win_tpm_device_control(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS win_disk_execute_srb(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS win_storage_query_property(struct win_fdo_extension *ext, PIRP irp);

int win_sd_controller_init(struct win_fdo_extension *ext);
void win_sd_master_irq_handler(struct win_fdo_extension *ext);

#endif
