/* The control requests that run their transaction inline. */
#include "win_tpm_requests.h"

#include <string.h>

#include "tavrel_ioctl.h"
#include "tvrl_lpc.h"
#include "tvrl_params.h"
#include "tvrl_records.h"
#include "tvrl_regs.h"
#include "win_lpc_io.h"

/* Longest wait for one HRNG word, with 5 ms sleeps between polls: about 2020 polls. */
#define WIN_HRNG_WAIT_MS 10100
/* A negative value makes KeDelayExecutionThread's interval relative. */
#define WIN_HRNG_POLL_INTERVAL (-50000LL) /* 5 ms in 100-ns units */
/* Seek origins 0, 1 and 2 pass; a larger one is refused before the card is asked. */
#define WIN_SEEK_ORIGIN_MAX 2

/* With by_class, low byte 0 means success; low bytes 0x08, 0x0A and 0x0E are passed on as
   HW_TPM_ERROR_BASE | status, and any other failure is unexpected. */
static const UCHAR win_hrng_test_classes[] = {0x08, 0x0A, 0x0E, 0};
static const struct win_status_rule win_hrng_test_rule = {
	TRUE, NULL, win_hrng_test_classes};

/* Both kinds of list apply: exact words 0x0001 and 0x4B01, as well as the classes below. */
static const USHORT win_user_passed[] = {0x0001, 0x4B01, 0};
static const UCHAR win_user_classes[] = {0x08, 0x0E, 0};
static const struct win_status_rule win_user_rule = {TRUE, win_user_passed,
						     win_user_classes};

/* Exact-word rules: only LPC_STATUS_OK succeeds, and only the listed words are passed on. */
static const USHORT win_seek_passed[] = {0x0001, 0x000E, 0};
static const struct win_status_rule win_seek_rule = {FALSE, win_seek_passed,
						     NULL};

static const USHORT win_log_read_passed[] = {0x0001, 0x000E, 0x000F, 0};
static const struct win_status_rule win_log_read_rule = {
	FALSE, win_log_read_passed, NULL};

static const USHORT win_userdb_passed[] = {0x0001, 0x0007, 0x000A,
					   0x000E, 0x4B01, 0};
static const struct win_status_rule win_userdb_rule = {FALSE, win_userdb_passed,
						       NULL};

static const USHORT win_os_params_passed[] = {0x0001, 0x000A, 0x000C, 0x000E,
					      0};
static const struct win_status_rule win_os_params_rule = {
	FALSE, win_os_params_passed, NULL};

static const USHORT win_os_cmd2_passed[] = {0x0001, 0x0007, 0x000E, 0};
static const struct win_status_rule win_os_cmd2_rule = {
	FALSE, win_os_cmd2_passed, NULL};

static const USHORT win_os_cmd3_passed[] = {0x0001, 0x0007, 0x000E, 0x0014, 0};
static const struct win_status_rule win_os_cmd3_rule = {
	FALSE, win_os_cmd3_passed, NULL};

/* Apart from success, only 0x000E reaches the caller as its own code. */
static const USHORT win_device_id_passed[] = {0x000E, 0};
static const struct win_status_rule win_device_id_rule = {
	FALSE, win_device_id_passed, NULL};

/* A short command whose reply of exactly reply_len bytes lands at buf + at. */
static NTSTATUS win_short_with_reply(struct win_request *rq, USHORT command,
				     size_t params_len, size_t at,
				     size_t reply_len,
				     const struct win_status_rule *rule)
{
	size_t len = reply_len;
	/* The parameters come from the buffer's start. With at 0, the reply lands in that same buffer,
	   over the parameters. */
	int result = win_process_device_short_command(
		rq->ext, command, params_len ? rq->buf : NULL, params_len,
		&rq->status, rq->buf + at, &len);

	/* Set before judging; win_control uses it only if the status is a success. */
	rq->info = at + reply_len;
	/* A reply of any other length turns even a success into HW_TPM_ERROR_UNEXPECTED. */
	return win_judge(rule, result, rq->status, len == reply_len);
}

static NTSTATUS win_short_status_only(struct win_request *rq, USHORT command,
				      const void *params, size_t params_len,
				      const struct win_status_rule *rule)
{
	int result = win_process_device_short_command(
		rq->ext, command, params, params_len, &rq->status, NULL, NULL);

	return win_judge(rule, result, rq->status, TRUE);
}

NTSTATUS win_request_test_hrng(struct win_request *rq)
{
	ULONG mode;
	char letter;

	/* Only the first four bytes of the mode are read; tvrl_hrng_test_letter turns them into the
	   single parameter byte. */
	memcpy(&mode, rq->buf, sizeof(mode));
	letter = tvrl_hrng_test_letter(mode);
	return win_short_status_only(rq, LPC_CMD_TEST_HRNG, &letter, 1,
				     &win_hrng_test_rule);
}

NTSTATUS win_request_cur_userinfo(struct win_request *rq)
{
	int result;

	if (!rq->buf)
		return (NTSTATUS)HW_TPM_ERROR_INVALID_PARAM;
	result = win_process_device_read_command(
		rq->ext, LPC_CMD_READ_CUR_USERINFO_REC, NULL, 0, &rq->status,
		rq->buf, sizeof(struct cur_userinfo_rec));
	/* The read is given the exact record length, so the reply size is not judged. */
	rq->info = sizeof(struct cur_userinfo_rec);
	return win_judge(&win_user_rule, result, rq->status, TRUE);
}

static NTSTATUS win_seek(struct win_request *rq, USHORT command)
{
	struct log_seek_req seek;

	/* A copy, so that origin is checked on an aligned struct; the card still reads its parameters
	   from rq->buf. */
	memcpy(&seek, rq->buf, sizeof(seek));
	if (seek.origin > WIN_SEEK_ORIGIN_MAX)
		return (NTSTATUS)HW_TPM_ERROR_INVALID_PARAM;
	/* A 2-byte reply at offset 0, matching the entry's out_min of 2. */
	return win_short_with_reply(rq, command, sizeof(seek), 0,
				    sizeof(USHORT), &win_seek_rule);
}

NTSTATUS win_request_mainlog_seek(struct win_request *rq)
{
	return win_seek(rq, LPC_CMD_MAINLOG_SEEK_RECORD);
}

NTSTATUS win_request_integritylog_seek(struct win_request *rq)
{
	return win_seek(rq, LPC_CMD_INTEGRITYLOG_SEEK_RECORD);
}

NTSTATUS win_request_mainlog_read(struct win_request *rq)
{
	int result = win_process_device_read_command(
		rq->ext, LPC_CMD_MAINLOG_READ_RECORD, NULL, 0, &rq->status,
		rq->buf, sizeof(struct mainlog_record));

	rq->info = sizeof(struct mainlog_record);
	return win_judge(&win_log_read_rule, result, rq->status, TRUE);
}

NTSTATUS win_request_integritylog_read(struct win_request *rq)
{
	return win_short_with_reply(rq, LPC_CMD_INTEGRITYLOG_READ_RECORD, 0, 0,
				    sizeof(struct integritylog_record),
				    &win_log_read_rule);
}

NTSTATUS win_request_userdb_rec(struct win_request *rq)
{
	/* The 2-byte index stays at the buffer's start and the record lands right behind it, so the
	   caller gets index and record together. */
	int result = win_process_device_read_command(
		rq->ext, LPC_CMD_READ_USERDB_REC, rq->buf, sizeof(USHORT),
		&rq->status, rq->buf + sizeof(USHORT),
		sizeof(struct userdb_rec));

	rq->info = sizeof(USHORT) + sizeof(struct userdb_rec);
	return win_judge(&win_userdb_rule, result, rq->status, TRUE);
}

NTSTATUS win_request_set_os_params(struct win_request *rq)
{
	if (!rq->buf)
		return (NTSTATUS)HW_TPM_ERROR_INVALID_PARAM;
	/* A 4-byte reply at offset 0, matching the entry's out_min of 4. */
	return win_short_with_reply(rq, LPC_CMD_SET_OS_INTEGRITY_PARAMS,
				    sizeof(struct os_integrity_params), 0,
				    sizeof(ULONG), &win_os_params_rule);
}

NTSTATUS win_request_os_cmd2(struct win_request *rq)
{
	return win_short_status_only(rq, LPC_CMD_OS_INTEGRITY_CMD2, NULL, 0,
				     &win_os_cmd2_rule);
}

NTSTATUS win_request_os_cmd3(struct win_request *rq)
{
	return win_short_status_only(rq, LPC_CMD_OS_INTEGRITY_CMD3, NULL, 0,
				     &win_os_cmd3_rule);
}

NTSTATUS win_request_device_id(struct win_request *rq)
{
	return win_short_with_reply(rq, LPC_CMD_READ_DEVICE_ID_DATA, 0, 0,
				    sizeof(struct device_id_data),
				    &win_device_id_rule);
}

NTSTATUS win_read_hrng_word(struct win_fdo_extension *ext, USHORT *word)
{
	/* Each word gets its own full deadline, so n bytes may wait about (n + 1) / 2 times 10.1 s. */
	ULONGLONG deadline = win_set_deadline_ms(WIN_HRNG_WAIT_MS);
	LARGE_INTEGER interval;

	/* Ready is tested before the deadline, so a word that is ready on the last poll is still
	   taken. */
	while (!(win_ctrl_read(ext, FPGA_REG_STATUS) & FPGA_ST_HRNG_READY)) {
		if (win_deadline_passed(deadline))
			return (NTSTATUS)HW_TPM_ERROR_HRNG_TIMEOUT;
		interval.QuadPart = WIN_HRNG_POLL_INTERVAL;
		KeDelayExecutionThread(KernelMode, FALSE, &interval);
	}
	*word = win_ctrl_read(ext, FPGA_REG_HRNG_DATA);
	return STATUS_SUCCESS;
}

/* n bytes behind the count; the size check is written so that it cannot wrap.
 */
NTSTATUS win_request_hrng_data(struct win_request *rq)
{
	ULONG n, i;
	USHORT word;
	NTSTATUS status;

	/* A byte count in the buffer's first four bytes; the data goes right behind it. */
	memcpy(&n, rq->buf, sizeof(n));
	if (n == 0)
		return STATUS_NOT_SUPPORTED;
	/* Example: out_len 10 allows n up to 6. */
	if (rq->out_len < sizeof(n) || n > rq->out_len - sizeof(n))
		return STATUS_BUFFER_TOO_SMALL;
	/* Each 16-bit word yields two bytes, low byte first. For n 3, the word at i 2 supplies only
	   byte 6, and its high byte is dropped. */
	for (i = 0; i < n; i += 2) {
		status = win_read_hrng_word(rq->ext, &word);
		if (!NT_SUCCESS(status))
			return status;
		rq->buf[sizeof(n) + i] = (UCHAR)(word & 0xFF);
		if (n - i >= 2)
			rq->buf[sizeof(n) + i + 1] = (UCHAR)(word >> 8);
	}
	/* The count at the start is left unchanged and goes back ahead of the data. */
	rq->info = sizeof(n) + n;
	return STATUS_SUCCESS;
}

static NTSTATUS win_read_register(struct win_request *rq, USHORT offset)
{
	ULONG value = win_ctrl_read(rq->ext, offset);

	memcpy(rq->buf, &value, sizeof(value));
	rq->info = sizeof(value);
	return STATUS_SUCCESS;
}

NTSTATUS win_request_read_reg_26(struct win_request *rq)
{
	return win_read_register(rq, FPGA_REG_26);
}

NTSTATUS win_request_read_reg_28(struct win_request *rq)
{
	return win_read_register(rq, FPGA_REG_28);
}

NTSTATUS win_request_write_reg_28(struct win_request *rq)
{
	ULONG value;

	memcpy(&value, rq->buf, sizeof(value));
	/* Only the low 16 bits reach the register; the upper half of the input is ignored. */
	win_ctrl_write(rq->ext, FPGA_REG_28, (USHORT)(value & 0xFFFF));
	return STATUS_SUCCESS;
}
