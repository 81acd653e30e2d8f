#include "win_sd_master.h"

#include "tvrl_sdm_regs.h"

#define WIN_SD_CMD_WAIT (-5000000LL) /* 500 ms in 100-ns units */
#define WIN_SD_BUSY_LIMIT 10000000LL /* 1 s in 100-ns units */

LONGLONG win_sd_now(void)
{
	LARGE_INTEGER ticks;

	KeQueryTickCount(&ticks);
	return ticks.QuadPart * KeQueryTimeIncrement();
}

ULONG win_sd_cmd_status(struct win_fdo_extension *ext)
{
	KIRQL old;
	ULONG status;

	KeAcquireSpinLock(&ext->sd_cmd_lock, &old);
	status = ext->cmd_status;
	KeReleaseSpinLock(&ext->sd_cmd_lock, old);
	return status;
}

int win_sd_send_cmd(struct win_fdo_extension *ext, UCHAR index, ULONG arg,
		    int kind)
{
	LONGLONG deadline = win_sd_now() + WIN_SD_BUSY_LIMIT;
	ULONG word = (index & SDM_CMD_INDEX_MASK) | SDM_CMD_START;
	KIRQL old;

	while (win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_CMD_BUSY) {
		if (win_sd_now() >= deadline)
			return -1;
		win_sd_write(ext, SDM_REG_COMMAND, 0);
		win_sd_pause();
	}
	/* Events of an earlier, cancelled command are acknowledged with the
	 * status cleared: their late interrupt is not this command's answer. */
	KeAcquireSpinLock(&ext->sd_cmd_lock, &old);
	win_sd_write(ext, SDM_REG_INT_CLEAR, SDM_ST_CMD_BITS | SDM_ST_CMD_BUSY);
	ext->cmd_status = 0;
	KeReleaseSpinLock(&ext->sd_cmd_lock, old);
	if (kind == WIN_SD_RESP_SHORT)
		word |= SDM_CMD_RESP_SHORT;
	else if (kind == WIN_SD_RESP_LONG)
		word |= SDM_CMD_RESP_LONG;
	win_sd_write(ext, SDM_REG_ARGUMENT, arg);
	win_sd_write(ext, SDM_REG_COMMAND, word);
	return 0;
}

static void win_sd_cancel_cmd(struct win_fdo_extension *ext)
{
	win_sd_write(ext, SDM_REG_COMMAND, 0);
	win_sd_write(ext, SDM_REG_ARGUMENT, 0xFFFFFFFF);
}

int win_sd_get_cmd_resp(struct win_fdo_extension *ext, UCHAR index, int kind,
			PULONG resp)
{
	LARGE_INTEGER wait;
	ULONG status, command;
	int i;

	wait.QuadPart = WIN_SD_CMD_WAIT;
	while (!((status = win_sd_cmd_status(ext)) & SDM_ST_CMD_END)) {
		if (KeWaitForSingleObject(&ext->sd_event, Executive, KernelMode,
					  FALSE, &wait) == STATUS_TIMEOUT &&
		    !(win_sd_cmd_status(ext) & SDM_ST_CMD_END)) {
			win_sd_cancel_cmd(ext);
			return -1;
		}
	}
	if (status & SDM_ST_CMD_TIMEOUT) {
		win_sd_cancel_cmd(ext);
		return (int)status;
	}
	if (status & SDM_ST_CMD_ERROR) {
		command =
			win_sd_read(ext, SDM_REG_COMMAND) & SDM_CMD_INDEX_MASK;
		if (command != 41 && command != 1 && command != 12)
			return (int)status;
		win_sd_cancel_cmd(ext);
	}
	if (kind == WIN_SD_RESP_SHORT &&
	    (win_sd_read(ext, SDM_REG_RESP_INDEX) & SDM_CMD_INDEX_MASK) !=
		    index &&
	    index != 41 && index != 1)
		return WIN_SD_RESP_WRONG_INDEX;
	resp[0] = win_sd_read(ext, SDM_REG_RESPONSE);
	if (kind == WIN_SD_RESP_LONG)
		for (i = 1; i < 4; i++)
			resp[i] = win_sd_read(ext, SDM_REG_RESPONSE + 4 * i);
	return 0;
}
