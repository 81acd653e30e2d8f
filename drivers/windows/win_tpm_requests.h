/* Control requests that run their transaction inline; each returns the request
 * status. */
#ifndef WIN_TPM_REQUESTS_H
#define WIN_TPM_REQUESTS_H

#include "win_tpm_ioctl.h"

/* Each handler runs with its table entry's minimum sizes already checked and the extension's mutex
   held. */
NTSTATUS win_request_test_hrng(struct win_request *rq);
NTSTATUS win_request_cur_userinfo(struct win_request *rq);
NTSTATUS win_request_mainlog_seek(struct win_request *rq);
NTSTATUS win_request_mainlog_read(struct win_request *rq);
NTSTATUS win_request_integritylog_seek(struct win_request *rq);
NTSTATUS win_request_integritylog_read(struct win_request *rq);
NTSTATUS win_request_userdb_rec(struct win_request *rq);
NTSTATUS win_request_set_os_params(struct win_request *rq);
NTSTATUS win_request_os_cmd2(struct win_request *rq);
NTSTATUS win_request_os_cmd3(struct win_request *rq);
/* The output is the input's 4-byte byte count followed by that many random bytes; a count of 0 is
   refused. */
NTSTATUS win_request_hrng_data(struct win_request *rq);
NTSTATUS win_request_read_reg_26(struct win_request *rq);
NTSTATUS win_request_read_reg_28(struct win_request *rq);
NTSTATUS win_request_write_reg_28(struct win_request *rq);
/* Writes only the value's low 16 bits. */
NTSTATUS win_request_device_id(struct win_request *rq);

#endif
