/*
 * Dispatches the card's device-control requests. win_tpm_device_control holds the extension's fast
 * mutex for the whole call, so calls on one extension run one at a time. win_control sends the
 * storage-property query to its own handler and looks every other code up in win_ioctls. A
 * matching entry has its minimum sizes checked and its handler called on a win_request built from
 * the IRP. Handlers turn the channel result and the card's status word into an NTSTATUS through
 * win_judge and a per-request win_status_rule. The IRP's Information takes rq.info only when that
 * status is a success.
 */
#include "win_tpm_ioctl.h"

#include <string.h>

#include "tavrel_ioctl.h"
#include "tvrl_records.h"
#include "win_tpm_requests.h"

/* Minimum sizes; the records behind them have their sizes fixed at compile
 * time, so a buffer that passes the check holds the whole record. */
struct win_ioctl {
	/* Compared for an exact match with the request's control code; the first matching entry wins. */
	ULONG code;
	/* A shorter input fails with STATUS_BUFFER_TOO_SMALL before run is called, so a handler may
	   read this many bytes without checking. */
	ULONG in_min;
	/* The same rule for the output, so a handler may write this many bytes from the buffer's
	   start. */
	ULONG out_min;
	/* Its return value becomes the IRP status. */
	NTSTATUS (*run)(struct win_request *rq);
};

/* Some outputs echo the input ahead of the reply. READ_USERDB_REC takes a 2-byte index and returns
   it followed by the record, hence 2 + sizeof(struct userdb_rec). READ_HRNG_DATA takes a count and
   returns the same count ahead of the data. */
static const struct win_ioctl win_ioctls[] = {
	{IOCTL_HW_TPM_TEST_COMMAND_ROUTE, 0, 0, win_lpc_test_command_route},
	{IOCTL_HW_TPM_TEST_HRNG, sizeof(struct hrng_test_mode), 0,
	 win_request_test_hrng},
	{IOCTL_HW_TPM_READ_CUR_USERINFO_REC, 0, sizeof(struct cur_userinfo_rec),
	 win_request_cur_userinfo},
	{IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM, 0, 0,
	 win_lpc_check_authenticated_user_aum},
	{IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, 1,
	 sizeof(struct integrity_control_request),
	 win_lpc_get_integrity_control_params},
	{IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS,
	 sizeof(struct integrity_control_request), 0,
	 win_lpc_set_integrity_control_params},
	{IOCTL_HW_TPM_MAINLOG_SEEK_RECORD, sizeof(struct log_seek_req), 2,
	 win_request_mainlog_seek},
	{IOCTL_HW_TPM_MAINLOG_READ_RECORD, 0, sizeof(struct mainlog_record),
	 win_request_mainlog_read},
	{IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD, sizeof(struct log_seek_req), 2,
	 win_request_integritylog_seek},
	{IOCTL_HW_TPM_INTEGRITYLOG_READ_RECORD, 0,
	 sizeof(struct integritylog_record), win_request_integritylog_read},
	{IOCTL_HW_TPM_READ_USERDB_REC, 2, 2 + sizeof(struct userdb_rec),
	 win_request_userdb_rec},
	{IOCTL_HW_TPM_SET_OS_INTEGRITY_PARAMS,
	 sizeof(struct os_integrity_params), 4, win_request_set_os_params},
	{IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS, 0, 0,
	 win_lpc_update_os_integrity_params},
	{IOCTL_HW_TPM_OS_INTEGRITY_CMD2, 0, 0, win_request_os_cmd2},
	{IOCTL_HW_TPM_OS_INTEGRITY_CMD3, 0, 0, win_request_os_cmd3},
	{IOCTL_HW_TPM_READ_IBUTTON_ID_SN, 0, sizeof(struct ibutton_id_sn),
	 win_lpc_read_ibutton_id_sn},
	{IOCTL_HW_TPM_READ_IBUTTON_PAGE, 2, sizeof(struct ibutton_page),
	 win_lpc_read_ibutton_page},
	{IOCTL_HW_TPM_WRITE_IBUTTON_PAGE, sizeof(struct ibutton_page), 0,
	 win_lpc_write_ibutton_page},
	{IOCTL_HW_TPM_READ_HRNG_DATA, sizeof(struct hrng_data_req),
	 sizeof(struct hrng_data_req), win_request_hrng_data},
	{IOCTL_HW_TPM_READ_REG_26, 0, 4, win_request_read_reg_26},
	{IOCTL_HW_TPM_READ_REG_28, 0, 4, win_request_read_reg_28},
	{IOCTL_HW_TPM_WRITE_REG_28, 4, 0, win_request_write_reg_28},
	{IOCTL_HW_TPM_READ_DEVICE_ID_DATA, 0, sizeof(struct device_id_data),
	 win_request_device_id},
};

/* Walks a zero-terminated list, so status 0 can never be listed; a NULL list matches nothing. */
static BOOLEAN win_listed(const USHORT *passed, USHORT status)
{
	for (; passed && *passed; passed++)
		if (*passed == status)
			return TRUE;
	return FALSE;
}

/* Compares only the status's low byte, e.g. 0x120A against class 0x0A; class 0 ends the list and
   cannot match. */
static BOOLEAN win_class_listed(const UCHAR *classes, USHORT status)
{
	for (; classes && *classes; classes++)
		if (*classes == (status & 0xFF))
			return TRUE;
	return FALSE;
}

/* The checks run in a fixed order: a nonzero channel result wins over any status word, then
   success, then the pass-on lists. */
NTSTATUS win_judge(const struct win_status_rule *rule, int result,
		   USHORT status, BOOLEAN reply_ok)
{
	BOOLEAN success =
		rule->by_class ? (status & 0xFF) == 0 : status == LPC_STATUS_OK;

	/* The status word is ignored here, since the transaction itself failed. */
	if (result)
		return (NTSTATUS)HW_TPM_ERROR_CHANNEL;
	if (success)
		return reply_ok ? STATUS_SUCCESS
				: (NTSTATUS)HW_TPM_ERROR_UNEXPECTED;
	/* Example: status 0x000E with 0x000E in passed returns HW_TPM_ERROR_BASE | 0x000E; an unlisted
	   failure gives HW_TPM_ERROR_UNEXPECTED. */
	if (win_listed(rule->passed, status) ||
	    win_class_listed(rule->classes, status))
		return (NTSTATUS)(HW_TPM_ERROR_BASE | status);
	return (NTSTATUS)HW_TPM_ERROR_UNEXPECTED;
}

static const struct win_ioctl *win_find_ioctl(ULONG code)
{
	size_t i;

	/* A linear scan over the table's fixed length. */
	for (i = 0; i < sizeof(win_ioctls) / sizeof(win_ioctls[0]); i++)
		if (win_ioctls[i].code == code)
			return &win_ioctls[i];
	return NULL;
}

/* The buffer behind the input is cleared first, so that no request hands back
 * bytes that neither the caller nor the card wrote. */
static NTSTATUS win_run_ioctl(const struct win_ioctl *ctl,
			      struct win_request *rq)
{
	/* Both minimums are checked before anything touches the buffer. */
	if (rq->in_len < ctl->in_min || rq->out_len < ctl->out_min)
		return STATUS_BUFFER_TOO_SMALL;
	/* Only the output's extra part is cleared, e.g. in_len 2 and out_len 2 + sizeof(struct
	   userdb_rec) leaves the 2-byte index intact. A NULL buffer skips this step. */
	if (rq->buf && rq->out_len > rq->in_len)
		memset(rq->buf + rq->in_len, 0, rq->out_len - rq->in_len);
	return ctl->run(rq);
}

static NTSTATUS win_control(struct win_fdo_extension *ext, PIRP irp,
			    PIO_STACK_LOCATION stack)
{
	ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
	const struct win_ioctl *ctl;
	struct win_request rq;
	NTSTATUS status;

	/* A removed device refuses every code, the storage query included. */
	if (ext->pnp_state == WIN_PNP_REMOVED)
		return STATUS_DELETE_PENDING;
	/* This query does not go through the table or a win_request and sets Information itself. */
	if (code == IOCTL_STORAGE_QUERY_PROPERTY)
		return win_storage_query_property(ext, irp);
	ctl = win_find_ioctl(code);
	if (!ctl)
		return STATUS_NOT_SUPPORTED;
	/* Zeroing makes status and info start at 0, so a handler that never sets info returns 0 bytes. */
	memset(&rq, 0, sizeof(rq));
	rq.ext = ext;
	rq.buf = irp->AssociatedIrp.SystemBuffer;
	rq.in_len = stack->Parameters.DeviceIoControl.InputBufferLength;
	rq.out_len = stack->Parameters.DeviceIoControl.OutputBufferLength;
	status = win_run_ioctl(ctl, &rq);
	/* On failure, Information stays at the 0 set by the dispatcher, even if the handler set
	   rq.info. */
	if (NT_SUCCESS(status))
		irp->IoStatus.Information = rq.info;
	return status;
}

NTSTATUS win_tpm_device_control(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_fdo_extension *ext = win_main_extension(device);
	NTSTATUS status;

	/* The mutex is held through handlers that wait, such as the HRNG read, which may wait up to
	   10.1 s per word. */
	ExAcquireFastMutex(&ext->mutex);
	/* Reset before dispatch, so every early return reports 0 bytes. */
	irp->IoStatus.Information = 0;
	status = win_control(ext, irp, IoGetCurrentIrpStackLocation(irp));
	irp->IoStatus.Status = status;
	/* Only for user-induced errors on an IRP with a thread; IoSetHardErrorOrVerifyDevice records
	   the device for that thread's hard-error handling. */
	if (IoIsErrorUserInduced(status) && irp->Tail.Overlay.Thread)
		IoSetHardErrorOrVerifyDevice(irp, device);
	ExReleaseFastMutex(&ext->mutex);
	return status;
}
