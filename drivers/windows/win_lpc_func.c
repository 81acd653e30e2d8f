/*
 * Request handlers of the control device, each sending one card command. The handler sends one LPC
 * command through the short, read or write command paths, with parameters taken from rq->buf and
 * replies written back into it. It then passes the call result, the card status and a reply check
 * to win_judge along with a status rule. Each rule's status lists end with 0. Per tavrel_ioctl.h,
 * the statuses a request passes on complete as HW_TPM_ERROR_BASE | status, and other statuses as
 * HW_TPM_ERROR_UNEXPECTED.
 */
#include "win_tpm_ioctl.h"

#include <string.h>

#include "tavrel_ioctl.h"
#include "tvrl_lpc.h"
#include "tvrl_params.h"
#include "tvrl_records.h"
#include "win_lpc_io.h"

/* A zero-terminated list holding only the handler-disabled status. */
static const UCHAR win_class_handler_disabled[] = {LPC_STATUS_HANDLER_DISABLED,
						   0};

static const struct win_status_rule win_route_rule = {
	TRUE, NULL, win_class_handler_disabled};

/* The statuses of the iButton reader, of the iButton commands and of a data
 * phase, passed on by more than one request. */
#define WIN_READER_STATUSES                                              \
	LPC_STATUS_AUM_NOT_CONNECTED, LPC_STATUS_ONE_WIRE_SHORT,         \
		LPC_STATUS_NO_READER_LINK, LPC_STATUS_WRONG_MEDIUM_TYPE, \
		LPC_STATUS_MEDIUM_CRC_ERROR
/* These macros expand in place inside the array initialisers; the iButton set also takes in every
   reader status. */
#define WIN_IBUTTON_STATUSES                                     \
	LPC_STATUS_WRONG_MODE, LPC_STATUS_IBUTTON_IO_ERROR,      \
		LPC_STATUS_NO_MEMORY, LPC_STATUS_DEVICE_ERROR,   \
		LPC_STATUS_HANDLER_DISABLED, LPC_STATUS_NOT_AUM, \
		WIN_READER_STATUSES, LPC_STATUS_MEDIUM_IS_CDM,   \
		LPC_STATUS_AUM_NOT_REGISTERED
#define WIN_DATA_PHASE_STATUSES                           \
	LPC_STATUS_DATA_TIMEOUT, LPC_STATUS_DATA_OVERRUN, \
		LPC_STATUS_DATA_UNDERRUN, LPC_STATUS_DATA_CRC_ERROR

static const USHORT win_aum_passed[] = {
	WIN_IBUTTON_STATUSES,
	LPC_STATUS_AUM_REPLACED,
	0,
};
static const struct win_status_rule win_aum_rule = {FALSE, win_aum_passed,
						    NULL};

static const USHORT win_icp_get_passed[] = {
	LPC_STATUS_WRONG_MODE,	     LPC_STATUS_NO_MEMORY,
	LPC_STATUS_NOT_ADMIN,	     LPC_STATUS_INVALID_PARAM,
	LPC_STATUS_HANDLER_DISABLED, LPC_STATUS_NOT_PERMITTED,
	LPC_STATUS_NOT_OS_MODE,	     0,
};
static const struct win_status_rule win_icp_get_rule = {
	FALSE, win_icp_get_passed, NULL};

static const USHORT win_icp_set_passed[] = {
	LPC_STATUS_WRONG_MODE,	  LPC_STATUS_NO_MEMORY,
	LPC_STATUS_NOT_ADMIN,	  LPC_STATUS_DEVICE_ERROR,
	LPC_STATUS_INVALID_PARAM, LPC_STATUS_HANDLER_DISABLED,
	WIN_DATA_PHASE_STATUSES,  LPC_STATUS_NOT_PERMITTED,
	LPC_STATUS_NOT_OS_MODE,	  0,
};
static const struct win_status_rule win_icp_set_rule = {
	FALSE, win_icp_set_passed, NULL};

static const USHORT win_os_update_passed[] = {
	LPC_STATUS_WRONG_MODE,	 LPC_STATUS_REQUEST_TOO_LARGE,
	LPC_STATUS_NO_MEMORY,	 LPC_STATUS_HANDLER_DISABLED,
	WIN_DATA_PHASE_STATUSES, 0,
};
static const struct win_status_rule win_os_update_rule = {
	FALSE, win_os_update_passed, NULL};

static const USHORT win_ibutton_id_passed[] = {
	LPC_STATUS_WRONG_MODE,
	LPC_STATUS_HANDLER_DISABLED,
	WIN_READER_STATUSES,
	0,
};
static const struct win_status_rule win_ibutton_id_rule = {
	FALSE, win_ibutton_id_passed, NULL};

static const USHORT win_ibutton_page_passed[] = {
	WIN_IBUTTON_STATUSES,
	LPC_STATUS_AUM_OF_CURRENT_USER,
	0,
};
static const struct win_status_rule win_ibutton_page_rule = {
	FALSE, win_ibutton_page_passed, NULL};

NTSTATUS win_lpc_test_command_route(struct win_request *rq)
{
	UCHAR block[LPC_MAX_PARAMS], reply[LPC_MAX_PARAMS];
	size_t len = sizeof(reply), i;
	BOOLEAN answered;
	int result;

	/* The reply must be the bitwise complement of the test block, byte for byte. For example, a
	   block byte 0x5A must come back as 0xA5. */
	tvrl_route_test_block(block);
	result = win_process_device_short_command(
		rq->ext, LPC_CMD_TEST_COMMAND_ROUTE, block, sizeof(block),
		&rq->status, reply, &len);
	/* A reply shorter than the full block fails the test. */
	answered = len == sizeof(reply);
	for (i = 0; answered && i < len; i++)
		answered = (reply[i] ^ block[i]) == 0xFF;
	return win_judge(&win_route_rule, result, rq->status, answered);
}

NTSTATUS win_lpc_check_authenticated_user_aum(struct win_request *rq)
{
	int result = win_process_device_short_command(
		rq->ext, LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, NULL, 0,
		&rq->status, NULL, NULL);

	return win_judge(&win_aum_rule, result, rq->status, TRUE);
}

NTSTATUS win_lpc_get_integrity_control_params(struct win_request *rq)
{
	/* The first byte selects the list, and the parameters follow it in the same buffer. */
	char letter = tvrl_list_letter(rq->buf[0]);
	int result = win_process_device_read_command(
		rq->ext, LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS, &letter, 1,
		&rq->status, rq->buf + 1,
		sizeof(struct integrity_control_params));

	/* The size of the whole request structure is reported whatever the outcome. */
	rq->info = sizeof(struct integrity_control_request);
	return win_judge(&win_icp_get_rule, result, rq->status, TRUE);
}

NTSTATUS win_lpc_set_integrity_control_params(struct win_request *rq)
{
	char letter = tvrl_list_letter(rq->buf[0]);
	int result = win_process_device_write_command(
		rq->ext, LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS, &letter, 1,
		&rq->status, rq->buf + 1,
		sizeof(struct integrity_control_params));

	return win_judge(&win_icp_set_rule, result, rq->status, TRUE);
}

/* The count is read only from a buffer that holds it, and the entries must all
 * be there. */
NTSTATUS win_lpc_update_os_integrity_params(struct win_request *rq)
{
	USHORT count;
	size_t data_len;
	int result;

	if (!rq->buf)
		return (NTSTATUS)HW_TPM_ERROR_INVALID_PARAM;
	/* At least the two-byte count must be present before it is read. */
	if (rq->in_len < sizeof(count))
		return STATUS_BUFFER_TOO_SMALL;
	memcpy(&count, rq->buf, sizeof(count));
	/* The product is a size_t, and count is at most 65535. */
	data_len = (size_t)count * TVRL_OS_INTEGRITY_ENTRY_LEN;
	if (rq->in_len < sizeof(count) + data_len)
		return STATUS_BUFFER_TOO_SMALL;
	/* The count goes as the command parameter and the entries as the data phase. */
	result = win_process_device_write_command(
		rq->ext, LPC_CMD_UPDATE_OS_INTEGRITY_PARAMS, rq->buf,
		sizeof(count), &rq->status, rq->buf + sizeof(count), data_len);
	return win_judge(&win_os_update_rule, result, rq->status, TRUE);
}

NTSTATUS win_lpc_read_ibutton_id_sn(struct win_request *rq)
{
	/* On return len holds the reply length; only an exact struct-sized reply is accepted. */
	size_t len = sizeof(struct ibutton_id_sn);
	int result = win_process_device_short_command(
		rq->ext, LPC_CMD_READ_IBUTTON_ID_SN, NULL, 0, &rq->status,
		rq->buf, &len);

	rq->info = sizeof(struct ibutton_id_sn);
	return win_judge(&win_ibutton_id_rule, result, rq->status,
			 len == sizeof(struct ibutton_id_sn));
}

NTSTATUS win_lpc_read_ibutton_page(struct win_request *rq)
{
	size_t len = TVRL_IBUTTON_PAGE_LEN;
	/* The buffer's first USHORT is sent as the parameter, and the page is read into the bytes
	   after it. */
	int result = win_process_device_short_command(
		rq->ext, LPC_CMD_READ_IBUTTON_PAGE, rq->buf, sizeof(USHORT),
		&rq->status, rq->buf + sizeof(USHORT), &len);

	rq->info = sizeof(struct ibutton_page);
	return win_judge(&win_ibutton_page_rule, result, rq->status,
			 len == TVRL_IBUTTON_PAGE_LEN);
}

NTSTATUS win_lpc_write_ibutton_page(struct win_request *rq)
{
	/* The whole ibutton_page structure is sent as parameters, and no reply data is expected. */
	int result = win_process_device_short_command(
		rq->ext, LPC_CMD_WRITE_IBUTTON_PAGE, rq->buf,
		sizeof(struct ibutton_page), &rq->status, NULL, NULL);

	return win_judge(&win_ibutton_page_rule, result, rq->status, TRUE);
}
