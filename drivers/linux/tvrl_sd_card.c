// SPDX-License-Identifier: GPL-2.0
/*
 * SD and MMC card commands: arguments, accepted responses and tries.
 */
#include <linux/jiffies.h>
#include <linux/sched.h>
#include <linux/wait.h>

#include "tvrl_sd_card.h"
#include "tvrl_sd_values.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_tries.h"
#include "tvrl_sdm_regs.h"

// This bounds the CMD0 sends, the tries handed to the shared tries helper, and the
// CMD55-plus-command rounds of sd_acmd_tries.
#define SD_TRIES 400
#define SD_STATUS_POLL_TICKS (5 * HZ)

// These adapters let the generic tries code drive this controller. The context is ignored because
// the controller state is global.
static int sd_tries_send(void *ctx, u8 index, u32 arg, int kind)
{
	(void)ctx;
	return sd_send_cmd(index, arg, kind);
}

static int sd_tries_response(void *ctx, u8 index, int kind, u32 *resp)
{
	(void)ctx;
	return sd_get_cmd_resp(index, kind, resp);
}

// Every command in this file goes through this one link, with a NULL context.
static const struct sd_tries_link sd_tries = {
	.send = sd_tries_send,
	.response = sd_tries_response,
	.tries = SD_TRIES,
};

int sd_cmd_once(u8 index, u32 arg, int kind, u32 state, u32 *resp, bool *unsent)
{
	return sd_tries_once(&sd_tries, NULL, index, arg, kind, state, resp,
			     unsent);
}

int sd_cmd_tried(u8 index, u32 arg, int kind, u32 state, u32 *resp)
{
	return sd_tries_cmd(&sd_tries, NULL, index, arg, kind, state, resp);
}

static int sd_short_cmd(u8 index, u32 arg, u32 state)
{
	u32 resp[4];

	return sd_cmd_tried(index, arg, SD_RESP_SHORT, state, resp);
}

// An MMC card is addressed by the fixed SD_MMC_RCA, which configuration gives it with CMD3. Any
// other type uses the RCA the card published.
u32 sd_card_address(void)
{
	return tvrl_sd_master_dev.card_type == SD_CARD_MMC
		       ? SD_MMC_RCA
		       : tvrl_sd_master_dev.rca;
}

int sd_go_idle_state(void)
{
	int i;

	// CMD0 has no response, so only the send is retried. The loop stops at the first accepted
	// send, and i == SD_TRIES means all 400 sends were refused.
	for (i = 0; i < SD_TRIES; i++)
		if (!sd_send_cmd(SD_CMD_GO_IDLE_STATE, 0, SD_RESP_NONE))
			break;
	if (i == SD_TRIES)
		return -1;
	// The wait lasts at most one second and can end early on a signal, so the status is read again
	// to decide the result.
	wait_event_interruptible_timeout(tvrl_sd_completion,
					 sd_cmd_status() & SDM_ST_CMD_SENT, HZ);
	return (sd_cmd_status() & SDM_ST_CMD_SENT) ? 0 : -1;
}

int sd_send_acmd(bool *unsent)
{
	u8 type = tvrl_sd_master_dev.card_type;
	// Only SD and SDHC cards get their RCA as the CMD55 argument. MMC cards, and a card whose type
	// is not yet known, get 0.
	u32 arg = type == SD_CARD_SD || type == SD_CARD_SDHC
			  ? tvrl_sd_master_dev.rca
			  : 0;

	return sd_tries_app_cmd(&sd_tries, NULL, arg, unsent);
}

int sd_send_stop(void)
{
	return sd_tries_stop(&sd_tries, NULL);
}

int sd_check_status(void)
{
	unsigned long start = jiffies;
	u32 resp[4];
	int ret;

	// A command failure leaves the loop with that result. A state other than transfer sets -1 and
	// polls again after yielding, until 5 s have passed. Both failing exits send CMD12 before
	// returning.
	for (;;) {
		ret = sd_cmd_tried(SD_CMD_SEND_STATUS, sd_card_address(),
				   SD_RESP_SHORT, 0, resp);
		if (ret)
			break;
		if ((resp[0] & SD_R1_STATE_MASK) == SD_R1_STATE_TRAN)
			return 0;
		ret = -1;
		if (time_after_eq(jiffies, start + SD_STATUS_POLL_TICKS))
			break;
		yield();
	}
	sd_send_stop();
	return ret;
}

int sd_set_block_length(void)
{
	// The block length is fixed at 512 bytes, the sector size the block servers multiply by. The
	// card must answer in the transfer state.
	return sd_short_cmd(SD_CMD_SET_BLOCKLEN, 512, SD_R1_STATE_TRAN);
}

/* An application command tried SD_TRIES times, each try after its CMD55. */
static int sd_acmd_tries(u8 index, u32 arg, u32 state)
{
	bool unsent;
	u32 resp[4];
	int i, ret = -1;

	// If CMD55 or the command cannot be sent at all, every round stops at once. A failed CMD55
	// moves on to the next round. After 400 rounds the last failure is returned.
	for (i = 0; i < SD_TRIES; i++) {
		ret = sd_send_acmd(&unsent);
		if (unsent)
			return ret;
		if (ret)
			continue;
		ret = sd_cmd_once(index, arg, SD_RESP_SHORT, state, resp,
				  &unsent);
		if (!ret || unsent)
			return ret;
	}
	return ret;
}

int sd_send_acmd_bus_width(void)
{
	return sd_acmd_tries(SD_ACMD_SET_BUS_WIDTH, SD_BUS_WIDTH_4,
			     SD_R1_STATE_TRAN);
}

int sd_send_acmd_set_clr_card_detect(u32 x)
{
	// Only bit 0 of x goes into the argument; the fixed upper bits are ORed in unchanged.
	return sd_acmd_tries(SD_ACMD_SET_CLR_CARD_DETECT, (x & 1) | 0xFF8000,
			     SD_R1_STATE_TRAN);
}

int sd_send_switch_func(u32 arg)
{
	u32 resp[4];
	int ret = sd_check_status();

	if (ret)
		return ret;
	// State 0 accepts any state in the tried call, so the transfer state is checked on the
	// response below.
	ret = sd_cmd_tried(SD_CMD_SWITCH_FUNC, arg, SD_RESP_SHORT, 0, resp);
	if (ret)
		return ret;
	return (resp[0] & SD_R1_STATE_MASK) == SD_R1_STATE_TRAN ? 0 : -1;
}

int sd_sector_arg(u32 sector, u32 count, u32 *arg)
{
	return tvrl_sd_sector_arg(tvrl_sd_master_dev.card_type,
				  tvrl_sd_master_dev.capacity, sector, count,
				  arg);
}

static int sd_data_cmd(u8 index, u32 sector, u32 count)
{
	u32 arg;

	// A range that is not all on the card fails here, before anything reaches the card.
	if (sd_sector_arg(sector, count, &arg))
		return -1;
	return sd_short_cmd(index, arg, SD_R1_STATE_TRAN);
}

int sd_send_read_block(u32 sector)
{
	return sd_data_cmd(SD_CMD_READ_SINGLE_BLOCK, sector, 1);
}

int sd_send_read_multiple_block(u32 sector, u32 count)
{
	return sd_data_cmd(SD_CMD_READ_MULTIPLE_BLOCK, sector, count);
}

/* A write command's own failure is left to its data phase to show. */
static int sd_write_cmd(u8 index, u32 sector, u32 count)
{
	u32 arg;

	if (sd_sector_arg(sector, count, &arg))
		return -1;
	// The result is discarded. A write server therefore goes on to program the data phase even if
	// the card rejected this command.
	sd_short_cmd(index, arg, SD_R1_STATE_TRAN);
	return 0;
}

int sd_send_write_block(u32 sector)
{
	return sd_write_cmd(SD_CMD_WRITE_BLOCK, sector, 1);
}

int sd_send_write_multiple_block(u32 sector, u32 count)
{
	return sd_write_cmd(SD_CMD_WRITE_MULTIPLE_BLOCK, sector, count);
}
