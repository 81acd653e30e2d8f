// SPDX-License-Identifier: GPL-2.0
/*
 * Card commands. Every command is one transaction of the command channel; what
 * the card's status word means differs per command, so each command has its own
 * table of statuses with the result, the log level and the text to write. A
 * status that no row names is reported as unexpected.
 */
#include <asm/unaligned.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/printk.h>
#include <linux/string.h>
#include <linux/types.h>

#include "tvrl_lpc_func.h"
#include "tvrl_lpc_io.h"
#include "tvrl_params.h"
#include "tvrl_records.h"

// A row whose level is LOG_NONE writes nothing, since tvrl_log has no case for it; the letters
// pick the printk level.
#define LOG_NONE 0
#define LOG_E 'E'
#define LOG_W 'W'
#define LOG_N 'N'

// Masks applied to the status before it is compared with a row's value. With CLASS only the low
// byte counts, so status 0x0A05 matches a row of value 0x0005 under CLASS but not under WHOLE. A
// CLASS row whose value has high bits set never matches.
#define WHOLE 0xFFFF
#define CLASS 0x00FF

// One outcome of a command: tvrl_judge returns result and, unless level is LOG_NONE, logs text
// after the command's stem.
struct tvrl_status_row {
	u16 value;
	u16 mask; /* WHOLE: the whole word must match; CLASS: its low byte */
	int result;
	char level;
	const char *text;
};

// Rows are tried in table order and the first match wins, so a CLASS row placed before a WHOLE row
// hides every status that shares its low byte.
struct tvrl_command {
	const char *what; /* named by the failure line */
	const char *stem; /* starts every line of the table */
	const struct tvrl_status_row *rows;
	size_t nrows;
};

// A positional initializer in the field order of tvrl_command; ARRAY_SIZE needs rows to be an
// array, not a pointer.
#define COMMAND(what, stem, rows)                  \
	{                                          \
		what, stem, rows, ARRAY_SIZE(rows) \
	}

// Writes the module prefix followed by stem and text with no separator, so each stem or text
// brings its own spacing, as "HRNG test" does with " failed.".
static void tvrl_log(char level, const char *stem, const char *text)
{
	switch (level) {
	case LOG_E:
		printk(KERN_ERR "tvrl_tpm: %s%s\n", stem, text);
		break;
	case LOG_W:
		printk(KERN_WARNING "tvrl_tpm: %s%s\n", stem, text);
		break;
	case LOG_N:
		printk(KERN_NOTICE "tvrl_tpm: %s%s\n", stem, text);
		break;
	}
}

/* Turns a transaction's outcome into the command's result, writing at most one
 * line. */
static int tvrl_judge(const struct tvrl_command *cmd, int xact, u16 status)
{
	size_t i;

	// A failed transaction decides the result on its own: the status is not looked at, and the
	// line names cmd->what.
	if (xact) {
		printk(KERN_ERR "tvrl_tpm: command failed (%s).\n", cmd->what);
		return -EIO;
	}
	for (i = 0; i < cmd->nrows; i++) {
		const struct tvrl_status_row *row = &cmd->rows[i];

		if ((status & row->mask) == row->value) {
			tvrl_log(row->level, cmd->stem, row->text);
			return row->result;
		}
	}
	// A status that no row matches is logged in hex and turned into -EFAULT.
	printk(KERN_ERR "tvrl_tpm: Unexpected command status: 0x%04X.\n",
	       status);
	return -EFAULT;
}

/* A short command whose reply, on status 0, must be exactly expected bytes
 * long. */
static int tvrl_short_reply(const struct tvrl_command *cmd, u16 code,
			    const void *params, size_t param_len, void *reply,
			    size_t expected, bool *short_reply)
{
	u16 status = 0;
	// len is the reply capacity going in, and it is checked against expected after the call.
	size_t len = expected;
	int xact = tvrl_process_device_short_command(
		code, params, param_len, &status, reply, &len, NULL);
	// short_reply is raised only for result 0 with a status of exactly 0. A nonzero status that a
	// row maps to 0 skips the length check, and a failure leaves it false.
	int ret = tvrl_judge(cmd, xact, status);

	*short_reply = ret == 0 && status == 0 && len != expected;
	return ret;
}

// For commands whose only answer is the status; no reply buffer or length is passed.
static int tvrl_short(const struct tvrl_command *cmd, u16 code,
		      const void *params, size_t param_len)
{
	u16 status = 0;
	int xact = tvrl_process_device_short_command(code, params, param_len,
						     &status, NULL, NULL, NULL);

	return tvrl_judge(cmd, xact, status);
}

// Judges a read command that brings len bytes back into data; the length actually delivered is not
// reported to the caller here.
static int tvrl_read(const struct tvrl_command *cmd, u16 code,
		     const void *params, size_t param_len, void *data,
		     size_t len)
{
	u16 status = 0;
	int xact = tvrl_process_device_read_command(code, params, param_len,
						    &status, data, len);

	return tvrl_judge(cmd, xact, status);
}

// The same as tvrl_read, for a command that sends len bytes from data.
static int tvrl_write(const struct tvrl_command *cmd, u16 code,
		      const void *params, size_t param_len, const void *data,
		      size_t len)
{
	u16 status = 0;
	int xact = tvrl_process_device_write_command(code, params, param_len,
						     &status, data, len, NULL);

	return tvrl_judge(cmd, xact, status);
}

/* ---- HRNG self-test ---- */

static const struct tvrl_status_row hrng_rows[] = {
	{LPC_STATUS_OK, CLASS, 0, LOG_NONE, NULL},
	{LPC_STATUS_DEVICE_ERROR, CLASS, -EFAULT, LOG_E, " failed."},
	{LPC_STATUS_INVALID_PARAM, CLASS, -EFAULT, LOG_W,
	 " - invalid command parameter."},
	{LPC_STATUS_HANDLER_DISABLED, CLASS, -ENOTTY, LOG_N,
	 " - requested handler disabled."},
};

/* Its failure line names the mode letter, so the transaction's result is judged
 * here. */
static const struct tvrl_command hrng_cmd =
	COMMAND(NULL, "HRNG test", hrng_rows);

// Sends the mode's test letter and a zero byte. A failed transaction gets its own line, which
// prints the letter as a decimal number; only after that does the status go through the table.
int tvrl_lpc_test_hrng(u32 mode)
{
	u8 params[2] = {(u8)tvrl_hrng_test_letter(mode), 0};
	u16 status = 0;
	int xact = tvrl_process_device_short_command(LPC_CMD_TEST_HRNG, params,
						     sizeof(params), &status,
						     NULL, NULL, NULL);

	if (xact) {
		printk(KERN_ERR "tvrl_tpm: command failed (HRNG test %d).\n",
		       params[0]);
		return -EIO;
	}
	return tvrl_judge(&hrng_cmd, 0, status);
}

/* ---- Device<->Host route test ---- */

static const struct tvrl_status_row route_rows[] = {
	{LPC_STATUS_OK, CLASS, 0, LOG_NONE, NULL},
	{LPC_STATUS_DEVICE_ERROR, CLASS, -EFAULT, LOG_E, " failed."},
	{LPC_STATUS_HANDLER_DISABLED, CLASS, -ENOTTY, LOG_N,
	 " - requested handler disabled."},
};

static const struct tvrl_command route_cmd = COMMAND(
	"Device<->Host route test", "Device<->Host route test", route_rows);

// Sends a block from tvrl_route_test_block and expects the card to return the same number of
// bytes, each the bitwise complement of the byte sent.
int tvrl_lpc_test_command_route(void)
{
	u8 sent[LPC_MAX_PARAMS];
	u8 reply[LPC_MAX_PARAMS] = {0};
	size_t len = sizeof(reply);
	u16 status = 0;
	int xact, ret, i;

	tvrl_route_test_block(sent);
	xact = tvrl_process_device_short_command(LPC_CMD_TEST_COMMAND_ROUTE,
						 sent, sizeof(sent), &status,
						 reply, &len, NULL);
	ret = tvrl_judge(&route_cmd, xact, status);
	if (ret)
		return ret;
	// A reply of any other length fails even when the status was accepted, and the length is
	// printed.
	if (len != sizeof(reply)) {
		printk(KERN_ERR
		       "tvrl_tpm: Device<->Host route test failed (%d).\n",
		       (int)len);
		return -EFAULT;
	}
	for (i = 0; i < LPC_MAX_PARAMS; i++) {
		// For example, a sent 0x5A must come back as 0xA5. The failure line prints the sent byte
		// and the complement of the received one, and these are equal when the card answers
		// correctly.
		u8 expected = ~sent[i];

		if (reply[i] != expected) {
			printk(KERN_ERR "tvrl_tpm: Device<->Host route test "
					"failed (%d %02X,%02X).\n",
			       i, sent[i], (u8)~reply[i]);
			return -EFAULT;
		}
	}
	return 0;
}

/* ---- current user ---- */

static const struct tvrl_status_row cur_user_rows[] = {
	{LPC_STATUS_OK, CLASS, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1000, LOG_E, " - wrong device mode."},
	{LPC_STATUS_NOT_OS_MODE, WHOLE, -1001, LOG_E,
	 " - authentication required."},
	{LPC_STATUS_DEVICE_ERROR, CLASS, -EFAULT, LOG_E,
	 " failed (error reading from NV memory)."},
	{LPC_STATUS_HANDLER_DISABLED, CLASS, -ENOTTY, LOG_N,
	 " - requested handler disabled."},
};

static const struct tvrl_command cur_user_cmd =
	COMMAND("read current userinfo record",
		"read userinfo data of current user", cur_user_rows);

// Reads a fixed-size cur_userinfo_rec, and a NULL rec is refused before any transaction. The table
// mixes masks: OK, device error and handler disabled match on the low byte, while the two mode
// statuses match only as whole words.
int tvrl_lpc_read_cur_userinfo_rec(void *rec)
{
	if (!rec)
		return -EINVAL;
	return tvrl_read(&cur_user_cmd, LPC_CMD_READ_CUR_USERINFO_REC, NULL, 0,
			 rec, sizeof(struct cur_userinfo_rec));
}

/* ---- AUM check ---- */

static const struct tvrl_status_row aum_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1010, LOG_NONE, NULL},
	{LPC_STATUS_IBUTTON_IO_ERROR, WHOLE, -1009, LOG_W,
	 "iButton read/write failed."},
	{LPC_STATUS_NO_MEMORY, WHOLE, -EFAULT, LOG_E,
	 "memory allocation error."},
	{LPC_STATUS_DEVICE_ERROR, WHOLE, -EFAULT, LOG_E,
	 "cipher error or NV memory read/write error."},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
	{LPC_STATUS_NOT_AUM, WHOLE, -1005, LOG_N, "iButton is NOT valid AUM."},
	{LPC_STATUS_AUM_NOT_CONNECTED, WHOLE, -1000, LOG_NONE, NULL},
	{LPC_STATUS_ONE_WIRE_SHORT, WHOLE, -1001, LOG_NONE, NULL},
	{LPC_STATUS_NO_READER_LINK, WHOLE, -1002, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MEDIUM_TYPE, WHOLE, -1003, LOG_N,
	 "wrong medium type."},
	{LPC_STATUS_MEDIUM_CRC_ERROR, WHOLE, -1004, LOG_N,
	 "wrong CRC for medium data."},
	{LPC_STATUS_AUM_REPLACED, WHOLE, -1008, LOG_N,
	 "iButton has been replaced by other one."},
	{LPC_STATUS_MEDIUM_IS_CDM, WHOLE, -1007, LOG_N,
	 "iButton is valid CDM."},
	{LPC_STATUS_AUM_NOT_REGISTERED, WHOLE, -1006, LOG_N,
	 "AUM is not registered in device."},
};

// Several statuses here, such as AUM not connected or a one-wire short, return their code without
// any line; the codes from -1000 to -1010 are the module's own, not errno values.
static const struct tvrl_command aum_cmd =
	COMMAND("check user AUM", "check user AUM - ", aum_rows);

int tvrl_lpc_check_authenticated_user_aum(void)
{
	// A short command with neither parameters nor reply; its result is the table's answer alone.
	return tvrl_short(&aum_cmd, LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, NULL,
			  0);
}

/* ---- integrity control parameters (list locations) ---- */

#define INTEGRITY_PARAMS_ROWS(not_permitted)                         \
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},                   \
		{LPC_STATUS_WRONG_MODE, WHOLE, -1000, LOG_N,         \
		 "device is in wrong mode."},                        \
		{LPC_STATUS_NOT_OS_MODE, WHOLE, -1001, LOG_N,        \
		 "device has not been switched to OS mode."},        \
		{LPC_STATUS_NOT_PERMITTED, WHOLE, -1002, LOG_N,      \
		 not_permitted},                                     \
		{LPC_STATUS_NOT_ADMIN, WHOLE, -1003, LOG_N,          \
		 "not permitted, user is not administrator."},       \
		{LPC_STATUS_NO_MEMORY, WHOLE, -EFAULT, LOG_E,        \
		 "memory allocation error."},                        \
		{LPC_STATUS_DEVICE_ERROR, WHOLE, -EFAULT, LOG_E,     \
		 "cipher error or NV memory read/write error."},     \
		{LPC_STATUS_INVALID_PARAM, WHOLE, -EFAULT, LOG_E,    \
		 "unexpected command parameter."},                   \
		{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N, \
		 "requested handler disabled."},                     \
		{LPC_STATUS_DATA_TIMEOUT, WHOLE, -EFAULT, LOG_E,     \
		 "timeout awaiting data."},                          \
		{LPC_STATUS_DATA_OVERRUN, WHOLE, -EFAULT, LOG_E,     \
		 "data overrun during reception of data."},          \
		{LPC_STATUS_DATA_UNDERRUN, WHOLE, -EFAULT, LOG_E,    \
		 " data underrun during reception of data."},        \
	{                                                            \
		LPC_STATUS_DATA_CRC_ERROR, WHOLE, -EFAULT, LOG_E,    \
			"CRC16 error during reception of data."      \
	}

// The get and set tables are built from one list and differ only in the not-permitted text.
static const struct tvrl_status_row get_params_rows[] = {
	INTEGRITY_PARAMS_ROWS("reading wasn't permitted."),
};

static const struct tvrl_status_row set_params_rows[] = {
	INTEGRITY_PARAMS_ROWS("writing wasn't permitted."),
};

static const struct tvrl_command get_params_cmd =
	COMMAND("get integrity control parameters", "get integrity params - ",
		get_params_rows);
static const struct tvrl_command set_params_cmd =
	COMMAND("set integrity control parameters", "set integrity params - ",
		set_params_rows);

// tvrl_list_letter turns the selector into a one-letter parameter, and the card then fills a whole
// integrity_control_params.
int tvrl_lpc_get_integrity_control_params(u8 selector, void *params)
{
	u8 letter = (u8)tvrl_list_letter(selector);

	if (!params)
		return -EINVAL;
	return tvrl_read(&get_params_cmd, LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS,
			 &letter, 1, params,
			 sizeof(struct integrity_control_params));
}

// Sends the same letter, with a whole integrity_control_params as data.
int tvrl_lpc_set_integrity_control_params(u8 selector, const void *params)
{
	u8 letter = (u8)tvrl_list_letter(selector);

	if (!params)
		return -EINVAL;
	return tvrl_write(&set_params_cmd, LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS,
			  &letter, 1, params,
			  sizeof(struct integrity_control_params));
}

/* ---- the two logs ---- */

#define NO_ENOUGH_DATA "error, no enough data."

// Shared by both seeks, which differ only in command code and stem.
static const struct tvrl_status_row seek_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1000, LOG_N,
	 "access wasn't permitted."},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
};

// Shared by both log reads. End of log returns -1001 with no line, so a reader stepping through
// the records stops quietly.
static const struct tvrl_status_row log_read_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1000, LOG_N,
	 "access wasn't permitted."},
	{LPC_STATUS_DEVICE_ERROR, WHOLE, -EFAULT, LOG_E,
	 "cipher error or NV memory read/write error."},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
	{LPC_STATUS_END_OF_LOG, WHOLE, -1001, LOG_NONE, NULL},
};

static const struct tvrl_command mainlog_seek_cmd =
	COMMAND("seek mainlog record", "seek mainlog record - ", seek_rows);
static const struct tvrl_command integritylog_seek_cmd = COMMAND(
	"seek integritylog record", "seek integritylog record - ", seek_rows);
static const struct tvrl_command mainlog_read_cmd =
	COMMAND("read mainlog record", "read mainlog record - ", log_read_rows);
static const struct tvrl_command integritylog_read_cmd =
	COMMAND("read integritylog record", "read integritylog record - ",
		log_read_rows);

// Origin must be 0, 1 or 2. The parameters are the offset as a little-endian 16-bit two's
// complement value, so -1 goes as FF FF, followed by the origin. The card answers with a 2-byte
// little-endian position, which is returned as 0..65535 and so never collides with a negative
// error.
static int tvrl_seek(const struct tvrl_command *cmd, u16 code, s16 offset,
		     u16 origin)
{
	u8 params[4];
	u8 position[2];
	bool short_reply;
	int ret;

	if (origin > 2)
		return -EINVAL;
	put_unaligned_le16((u16)offset, params);
	put_unaligned_le16(origin, params + 2);
	ret = tvrl_short_reply(cmd, code, params, sizeof(params), position,
			       sizeof(position), &short_reply);
	if (ret)
		return ret;
	// A reply of any length other than 2 bytes after an accepted status is logged under the stem
	// and fails.
	if (short_reply) {
		tvrl_log(LOG_E, cmd->stem, NO_ENOUGH_DATA);
		return -EFAULT;
	}
	return get_unaligned_le16(position);
}

int tvrl_lpc_mainlog_seek_record(s16 offset, u16 origin)
{
	return tvrl_seek(&mainlog_seek_cmd, LPC_CMD_MAINLOG_SEEK_RECORD, offset,
			 origin);
}

int tvrl_lpc_integritylog_seek_record(s16 offset, u16 origin)
{
	return tvrl_seek(&integritylog_seek_cmd,
			 LPC_CMD_INTEGRITYLOG_SEEK_RECORD, offset, origin);
}

// Goes through the read path with a fixed record length, unlike the integrity log, whose reply
// length is checked.
int tvrl_lpc_mainlog_read_record(void *rec)
{
	return tvrl_read(&mainlog_read_cmd, LPC_CMD_MAINLOG_READ_RECORD, NULL,
			 0, rec, sizeof(struct mainlog_record));
}

// A reply that is not exactly one integritylog_record long is logged and becomes -EFAULT.
int tvrl_lpc_integritylog_read_record(void *rec)
{
	bool short_reply;
	int ret = tvrl_short_reply(
		&integritylog_read_cmd, LPC_CMD_INTEGRITYLOG_READ_RECORD, NULL,
		0, rec, sizeof(struct integritylog_record), &short_reply);

	if (ret)
		return ret;
	if (short_reply) {
		tvrl_log(LOG_E, integritylog_read_cmd.stem, NO_ENOUGH_DATA);
		return -EFAULT;
	}
	return 0;
}

/* ---- user database ---- */

static const struct tvrl_status_row userdb_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1001, LOG_N,
	 "device is in wrong mode."},
	{LPC_STATUS_NOT_ADMIN, WHOLE, -1000, LOG_N,
	 "current user is NOT administrator."},
	{LPC_STATUS_DEVICE_ERROR, WHOLE, -EFAULT, LOG_E,
	 "cipher error or NV memory read/write error."},
	{LPC_STATUS_INVALID_PARAM, WHOLE, -EINVAL, LOG_W,
	 "invalid operation parameter."},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
	{LPC_STATUS_NOT_OS_MODE, WHOLE, -1002, LOG_N,
	 "reading wasn't permitted."},
};

static const struct tvrl_command userdb_cmd =
	COMMAND("read user DB record", "read user DB record - ", userdb_rows);

// The record number goes as a little-endian 16-bit parameter, and the reply is one userdb_rec.
int tvrl_lpc_read_userdb_rec(u16 number, void *rec)
{
	u8 params[2];

	put_unaligned_le16(number, params);
	return tvrl_read(&userdb_cmd, LPC_CMD_READ_USERDB_REC, params,
			 sizeof(params), rec, sizeof(struct userdb_rec));
}

/* ---- OS integrity control ---- */

static const struct tvrl_status_row set_os_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1000, LOG_E, "wrong device mode."},
	{LPC_STATUS_INVALID_PARAM, WHOLE, -1002, LOG_N,
	 "wrong period requested."},
	{LPC_STATUS_NO_SPACE, WHOLE, -1001, LOG_N, "no space left in device."},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
};

static const struct tvrl_command set_os_cmd =
	COMMAND("set OS integrity control parameters",
		"set OS integrity ctrl - ", set_os_rows);

// Sends first and second as two little-endian 32-bit words and expects a 4-byte reply, which
// becomes *answer. answer is written only on success; a reply of the wrong length fails with
// -EFAULT and writes no line.
int tvrl_lpc_set_os_integrity_params(u32 first, u32 second, u32 *answer)
{
	u8 params[8];
	u8 reply[4];
	bool short_reply;
	int ret;

	put_unaligned_le32(first, params);
	put_unaligned_le32(second, params + 4);
	ret = tvrl_short_reply(&set_os_cmd, LPC_CMD_SET_OS_INTEGRITY_PARAMS,
			       params, sizeof(params), reply, sizeof(reply),
			       &short_reply);
	if (ret)
		return ret;
	if (short_reply)
		return -EFAULT;
	*answer = get_unaligned_le32(reply);
	return 0;
}

static const struct tvrl_status_row update_os_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1000, LOG_E, "wrong device mode."},
	{LPC_STATUS_REQUEST_TOO_LARGE, WHOLE, -1001, LOG_W,
	 "too large request size."},
	{LPC_STATUS_NO_MEMORY, WHOLE, -EFAULT, LOG_E,
	 "memory allocation error."},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
};

static const struct tvrl_command update_os_cmd =
	COMMAND("update OS integrity params", "update OS integrity params - ",
		update_os_rows);

// count entries of TVRL_OS_INTEGRITY_ENTRY_LEN bytes follow as data, and the size_t cast makes the
// product a size_t, so count 3 sends 3 × TVRL_OS_INTEGRITY_ENTRY_LEN bytes. A count of 0 or NULL
// entries is refused.
int tvrl_lpc_update_os_integrity_params(u16 count, const void *entries)
{
	u8 params[2];

	if (count == 0 || !entries)
		return -EINVAL;
	put_unaligned_le16(count, params);
	return tvrl_write(&update_os_cmd, LPC_CMD_UPDATE_OS_INTEGRITY_PARAMS,
			  params, sizeof(params), entries,
			  (size_t)count * TVRL_OS_INTEGRITY_ENTRY_LEN);
}

/* ---- iButton ---- */

#define IBUTTON_READER_ROWS                                                   \
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,                  \
	 "requested handler disabled."},                                      \
		{LPC_STATUS_AUM_NOT_CONNECTED, WHOLE, -1000, LOG_NONE, NULL}, \
		{LPC_STATUS_ONE_WIRE_SHORT, WHOLE, -1001, LOG_NONE, NULL},    \
		{LPC_STATUS_NO_READER_LINK, WHOLE, -1002, LOG_NONE, NULL},    \
		{LPC_STATUS_WRONG_MEDIUM_TYPE, WHOLE, -1003, LOG_N,           \
		 "wrong medium type."},                                       \
	{                                                                     \
		LPC_STATUS_MEDIUM_CRC_ERROR, WHOLE, -1004, LOG_N,             \
			"wrong CRC for medium data."                          \
	}

// Wrong mode returns -1005 here, while the page tables give it -1010; the reader statuses come
// from the shared tail list.
static const struct tvrl_status_row id_sn_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_WRONG_MODE, WHOLE, -1005, LOG_E, "wrong device mode."},
	IBUTTON_READER_ROWS,
};

static const struct tvrl_command id_sn_cmd =
	COMMAND("read iButton ID", "read iButton ID - ", id_sn_rows);

// A reply of the wrong length fails with -EFAULT and writes no line.
int tvrl_lpc_read_ibutton_id_sn(void *id_sn)
{
	bool short_reply;
	int ret = tvrl_short_reply(&id_sn_cmd, LPC_CMD_READ_IBUTTON_ID_SN, NULL,
				   0, id_sn, sizeof(struct ibutton_id_sn),
				   &short_reply);

	if (ret)
		return ret;
	return short_reply ? -EFAULT : 0;
}

// The read and write tables share these rows and differ only in the iButton I/O and device-error
// texts; the reader statuses close the list.
#define IBUTTON_PAGE_ROWS(io_failed, nv_failed)                                \
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},                             \
		{LPC_STATUS_WRONG_MODE, WHOLE, -1010, LOG_E,                   \
		 "wrong device operation mode."},                              \
		{LPC_STATUS_IBUTTON_IO_ERROR, WHOLE, -1009, LOG_W, io_failed}, \
		{LPC_STATUS_NO_MEMORY, WHOLE, -EFAULT, LOG_E,                  \
		 "memory allocation error."},                                  \
		{LPC_STATUS_DEVICE_ERROR, WHOLE, -EFAULT, LOG_E, nv_failed},   \
		{LPC_STATUS_NOT_AUM, WHOLE, -1005, LOG_N,                      \
		 "connected iButton is valid AUM and is registered in "        \
		 "device."},                                                   \
		{LPC_STATUS_MEDIUM_IS_CDM, WHOLE, -1007, LOG_N,                \
		 "connected iButton is valid CDM."},                           \
		{LPC_STATUS_AUM_NOT_REGISTERED, WHOLE, -1006, LOG_N,           \
		 "connected iButton is valid AUM."},                           \
		{LPC_STATUS_AUM_OF_CURRENT_USER, WHOLE, -1008, LOG_N,          \
		 "connected iButton is valid AUM of current user."},           \
		IBUTTON_READER_ROWS

static const struct tvrl_status_row read_page_rows[] = {
	IBUTTON_PAGE_ROWS("iButton read failed.",
			  "cipher error or NV memory read/write error."),
};

static const struct tvrl_status_row write_page_rows[] = {
	IBUTTON_PAGE_ROWS("iButton write failed.",
			  "cipher error or NV memory write/write error."),
};

static const struct tvrl_command read_page_cmd =
	COMMAND("read iButton page", "read iButton page - ", read_page_rows);
static const struct tvrl_command write_page_cmd =
	COMMAND("write iButton page", "write iButton page - ", write_page_rows);

// The page number goes little-endian, and the reply must be exactly TVRL_IBUTTON_PAGE_LEN bytes
// long; otherwise the call returns -EIO with its own line, not the -EFAULT that the seeks give.
int tvrl_lpc_read_ibutton_page(u16 page, void *data)
{
	u8 params[2];
	bool short_reply;
	int ret;

	if (!data)
		return -EINVAL;
	put_unaligned_le16(page, params);
	ret = tvrl_short_reply(&read_page_cmd, LPC_CMD_READ_IBUTTON_PAGE,
			       params, sizeof(params), data,
			       TVRL_IBUTTON_PAGE_LEN, &short_reply);
	if (ret)
		return ret;
	if (short_reply) {
		printk(KERN_ERR
		       "tvrl_tpm: no enough data (read iButton page).\n");
		return -EIO;
	}
	return 0;
}

// The whole ibutton_page struct is sent as the parameter block of a short command, with no
// separate data phase.
int tvrl_lpc_write_ibutton_page(const void *page)
{
	if (!page)
		return -EINVAL;
	return tvrl_short(&write_page_cmd, LPC_CMD_WRITE_IBUTTON_PAGE, page,
			  sizeof(struct ibutton_page));
}

/* ---- device identification ---- */

static const struct tvrl_status_row device_id_rows[] = {
	{LPC_STATUS_OK, WHOLE, 0, LOG_NONE, NULL},
	{LPC_STATUS_HANDLER_DISABLED, WHOLE, -ENOTTY, LOG_N,
	 "requested handler disabled."},
};

// Only OK and handler disabled have rows, so any other status is logged as unexpected and gives
// -EFAULT.
static const struct tvrl_command device_id_cmd = COMMAND(
	"read device ID data", "read device ID data - ", device_id_rows);

// Like the page read: a device_id_data of the wrong length gives -EIO and its own line.
int tvrl_lpc_read_device_id_data(void *data)
{
	bool short_reply;
	int ret;

	if (!data)
		return -EINVAL;
	ret = tvrl_short_reply(&device_id_cmd, LPC_CMD_READ_DEVICE_ID_DATA,
			       NULL, 0, data, sizeof(struct device_id_data),
			       &short_reply);
	if (ret)
		return ret;
	if (short_reply) {
		printk(KERN_ERR
		       "tvrl_tpm: no enough data (read device ID data).\n");
		return -EIO;
	}
	return 0;
}
