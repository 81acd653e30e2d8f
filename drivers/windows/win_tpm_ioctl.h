/* Control requests of the card: one request, its buffer and the card's status
 * word. */
#ifndef WIN_TPM_IOCTL_H
#define WIN_TPM_IOCTL_H

#include "win_driver.h"

#include <ntddstor.h>

struct win_request {
	struct win_fdo_extension *ext;
	PUCHAR buf; /* the system buffer, or NULL */
	ULONG in_len;
	ULONG out_len;
	USHORT status;	/* the card's status word */
	ULONG_PTR info; /* bytes returned on success */
};

/* How a request judges the card's status: exact words and classes (low bytes)
 * it passes on as HW_TPM_ERROR_BASE | status; by_class makes every class-0
 * status a success. */
struct win_status_rule {
	BOOLEAN by_class;
	const USHORT *passed;
	const UCHAR *classes;
};

/* The request status for a finished transaction: result is the channel's,
 * reply_ok whether the reply had the size the request needs. */
NTSTATUS win_judge(const struct win_status_rule *rule, int result,
		   USHORT status, BOOLEAN reply_ok);

/* 0 with a word, or HW_TPM_ERROR_HRNG_TIMEOUT. */
NTSTATUS win_read_hrng_word(struct win_fdo_extension *ext, USHORT *word);

NTSTATUS win_lpc_test_command_route(struct win_request *rq);
NTSTATUS win_lpc_check_authenticated_user_aum(struct win_request *rq);
NTSTATUS win_lpc_get_integrity_control_params(struct win_request *rq);
NTSTATUS win_lpc_set_integrity_control_params(struct win_request *rq);
NTSTATUS win_lpc_update_os_integrity_params(struct win_request *rq);
NTSTATUS win_lpc_read_ibutton_id_sn(struct win_request *rq);
NTSTATUS win_lpc_read_ibutton_page(struct win_request *rq);
NTSTATUS win_lpc_write_ibutton_page(struct win_request *rq);

#endif
