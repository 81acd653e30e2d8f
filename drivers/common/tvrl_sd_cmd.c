#include "tvrl_sd_cmd.h"

#include <stddef.h>

#include "tvrl_sdm_regs.h"

int sd_cmd_issue(const struct sd_cmd_link *link, void *ctx, uint8_t index,
		 uint32_t arg, int kind)
{
	uint64_t start = link->now_ms(ctx);
	uint32_t word = (index & SDM_CMD_INDEX_MASK) | SDM_CMD_START;

	while (link->read(ctx, SDM_REG_STATUS) & SDM_ST_CMD_BUSY) {
		if (link->now_ms(ctx) - start >= SD_CMD_BUSY_LIMIT_MS)
			return -1;
		link->pause(ctx);
		link->write(ctx, SDM_REG_COMMAND, 0);
	}
	/* Events of an earlier, cancelled command still waiting in the status
	 * register are acknowledged with the status cleared, so that their late
	 * interrupt is not taken for this command's answer. */
	link->clear_events(ctx, SDM_ST_CMD_BITS | SDM_ST_CMD_BUSY);
	if (kind == SD_RESP_SHORT)
		word |= SDM_CMD_RESP_SHORT;
	else if (kind == SD_RESP_LONG)
		word |= SDM_CMD_RESP_LONG;
	link->write(ctx, SDM_REG_ARGUMENT, arg);
	if (link->store_fence)
		link->store_fence(ctx);
	link->write(ctx, SDM_REG_COMMAND, word);
	return 0;
}

static void sd_cmd_cancel(const struct sd_cmd_link *link, void *ctx)
{
	link->write(ctx, SDM_REG_COMMAND, 0);
	link->write(ctx, SDM_REG_ARGUMENT, 0xFFFFFFFF);
}

/* Commands whose response fails the controller's check by nature. */
static int sd_cmd_check_excused(uint8_t index)
{
	return index == SD_ACMD_SD_SEND_OP_COND ||
	       index == SD_CMD_SEND_OP_COND ||
	       index == SD_CMD_STOP_TRANSMISSION;
}

/* Whether a short response of command index echoes it, or need not. */
static int sd_cmd_echo_taken(const struct sd_cmd_link *link, void *ctx,
			     uint8_t index)
{
	index &= SDM_CMD_INDEX_MASK;
	return (link->read(ctx, SDM_REG_RESP_INDEX) & SDM_CMD_INDEX_MASK) ==
		       index ||
	       (link->unechoed & SD_CMD_BIT(index));
}

int sd_cmd_response(const struct sd_cmd_link *link, void *ctx, uint8_t index,
		    int kind, uint32_t *resp)
{
	uint32_t status = link->wait_events(ctx);
	int i;

	if (!(status & SDM_ST_CMD_END)) {
		sd_cmd_cancel(link, ctx);
		return -1;
	}
	if (status & SDM_ST_CMD_TIMEOUT) {
		sd_cmd_cancel(link, ctx);
		return (int)status;
	}
	if (status & SDM_ST_CMD_ERROR) {
		if (!sd_cmd_check_excused(link->read(ctx, SDM_REG_COMMAND) &
					  SDM_CMD_INDEX_MASK))
			return (int)status;
		sd_cmd_cancel(link, ctx);
	}
	if (kind == SD_RESP_SHORT && !sd_cmd_echo_taken(link, ctx, index))
		return SD_RESP_WRONG_INDEX;
	resp[0] = link->read(ctx, SDM_REG_RESPONSE);
	if (kind == SD_RESP_LONG)
		for (i = 1; i < 4; i++)
			resp[i] = link->read(ctx, SDM_REG_RESPONSE + 4 * i);
	return 0;
}
