/*
 * Brings an SD, SDHC or MMC card from reset to data transfer, and supplies the single commands
 * that the transfer code issues. win_sd_card_configure clears the host's MMC, high-speed and
 * four-bit settings, identifies the card at the ident divider, reads its CID, RCA and CSD, and
 * selects it. It then tries dividers from 0 upwards until the card accepts the bus setup that its
 * type needs. Commands go through the shared retry helpers, and win_sd_tries routes their sends
 * and responses to this host. The card type found during identification decides the address and
 * argument of each later command.
 */
#include "win_sd_master.h"

#include "tvrl_sd_cmd.h"
#include "tvrl_sd_tries.h"
#include "tvrl_sd_values.h"
#include "tvrl_sdm_regs.h"

#define WIN_SD_TRIES 4
#define WIN_SD_OP_COND_LIMIT 11000000LL /* 1.1 s in 100-ns units */
#define WIN_SD_STATUS_LIMIT 50000000LL	/* 5 s */
/* The value is negative, so KeWaitForSingleObject takes it as a relative wait. */
#define WIN_SD_CMD0_WAIT (-10000000LL)	/* 1 s */
#define WIN_SD_LAST_DIVIDER 82

static int win_sd_tries_send(void *ctx, UCHAR index, ULONG arg, int kind)
{
	return win_sd_send_cmd(ctx, index, arg, kind);
}

static int win_sd_tries_response(void *ctx, UCHAR index, int kind, PULONG resp)
{
	return win_sd_get_cmd_resp(ctx, index, kind, resp);
}

static const struct sd_tries_link win_sd_tries = {
	.send = win_sd_tries_send,
	.response = win_sd_tries_response,
	.tries = WIN_SD_TRIES,
};

/* sd_tries_once on this card; *unsent when the command could not be issued. */
static int win_sd_cmd_once(struct win_fdo_extension *ext, UCHAR index,
			   ULONG arg, int kind, ULONG state, PULONG resp,
			   BOOLEAN *unsent)
{
	bool not_sent;
	int ret = sd_tries_once(&win_sd_tries, ext, index, arg, kind, state,
				resp, &not_sent);

	*unsent = not_sent;
	return ret;
}

static int win_sd_cmd_tried(struct win_fdo_extension *ext, UCHAR index,
			    ULONG arg, int kind, ULONG state, PULONG resp)
{
	return sd_tries_cmd(&win_sd_tries, ext, index, arg, kind, state, resp);
}

static int win_sd_short_cmd(struct win_fdo_extension *ext, UCHAR index,
			    ULONG arg, ULONG state)
{
	ULONG resp[4];

	return win_sd_cmd_tried(ext, index, arg, WIN_SD_RESP_SHORT, state,
				resp);
}

/* An MMC card is addressed by the fixed SD_MMC_RCA given to it in CMD3. Other types use the RCA
   they published. */
static ULONG win_sd_card_address(struct win_fdo_extension *ext)
{
	return ext->card.type == WIN_SD_CARD_MMC ? SD_MMC_RCA : ext->card.rca;
}

static int win_sd_go_idle_state(struct win_fdo_extension *ext)
{
	LARGE_INTEGER wait;
	int i;

	/* CMD0 has no response, so only a failure to issue it is retried, up to four times. */
	for (i = 0; i < WIN_SD_TRIES; i++)
		if (!win_sd_send_cmd(ext, SD_CMD_GO_IDLE_STATE, 0,
				     WIN_SD_RESP_NONE))
			break;
	if (i == WIN_SD_TRIES)
		return -1;
	wait.QuadPart = WIN_SD_CMD0_WAIT;
	/* Each wait on sd_event lasts up to one second. On a time-out the status is read once more to
	   decide the result. */
	while (!(win_sd_cmd_status(ext) & SDM_ST_CMD_SENT))
		if (KeWaitForSingleObject(&ext->sd_event, Executive, KernelMode,
					  FALSE, &wait) == STATUS_TIMEOUT)
			return (win_sd_cmd_status(ext) & SDM_ST_CMD_SENT) ? 0
									  : -1;
	return 0;
}

int win_sd_send_acmd(struct win_fdo_extension *ext, BOOLEAN *unsent)
{
	/* APP_CMD carries the RCA only for SD and SDHC cards. A card of any other type sends 0. */
	ULONG arg = ext->card.type == WIN_SD_CARD_SD ||
				    ext->card.type == WIN_SD_CARD_SDHC
			    ? ext->card.rca
			    : 0;
	bool not_sent;
	int ret = sd_tries_app_cmd(&win_sd_tries, ext, arg, &not_sent);

	*unsent = not_sent;
	return ret;
}

int win_sd_send_stop(struct win_fdo_extension *ext)
{
	return sd_tries_stop(&win_sd_tries, ext);
}

int win_sd_check_status(struct win_fdo_extension *ext)
{
	LONGLONG deadline = win_sd_now() + WIN_SD_STATUS_LIMIT;
	ULONG resp[4];
	int ret;

	for (;;) {
		ret = win_sd_cmd_tried(ext, SD_CMD_SEND_STATUS,
				       win_sd_card_address(ext),
				       WIN_SD_RESP_SHORT, 0, resp);
		if (ret)
			break;
		/* Only the transfer state counts as ready. A card in any other state is polled again until
		   5 s have passed since the first try. */
		if ((resp[0] & SD_R1_STATE_MASK) == SD_R1_STATE_TRAN)
			return 0;
		ret = -1;
		if (win_sd_now() >= deadline)
			break;
		win_sd_pause();
	}
	/* Both failed ends, a command error and the time-out, send a stop before returning. */
	win_sd_send_stop(ext);
	return ret;
}

int win_sd_set_block_length(struct win_fdo_extension *ext)
{
	return win_sd_short_cmd(ext, SD_CMD_SET_BLOCKLEN, 512,
				SD_R1_STATE_TRAN);
}

int win_sd_send_acmd_bus_width(struct win_fdo_extension *ext)
{
	BOOLEAN unsent;
	ULONG resp[4];
	int i, ret = -1;

	for (i = 0; i < WIN_SD_TRIES; i++) {
		ret = win_sd_send_acmd(ext, &unsent);
		/* If APP_CMD could not be issued, the tries end at once. If it got a bad answer, the pair
		   is tried again. */
		if (unsent)
			return ret;
		if (ret)
			continue;
		ret = win_sd_cmd_once(ext, SD_ACMD_SET_BUS_WIDTH,
				      SD_BUS_WIDTH_4, WIN_SD_RESP_SHORT,
				      SD_R1_STATE_TRAN, resp, &unsent);
		/* Success, or a set-width command that could not be issued, ends the loop. A bad answer
		   repeats APP_CMD and ACMD6, up to four times in all. */
		if (!ret || unsent)
			return ret;
	}
	return ret;
}

int win_sd_sector_arg(struct win_fdo_extension *ext, ULONG sector, ULONG count,
		      PULONG arg)
{
	return tvrl_sd_sector_arg(ext->card.type, ext->card.capacity, sector,
				  count, (uint32_t *)arg);
}

int win_sd_send_data_cmd(struct win_fdo_extension *ext, UCHAR index,
			 ULONG sector, ULONG count)
{
	ULONG arg;
	int ret;

	/* A sector and count that cannot be turned into an argument fail before any command is issued. */
	if (win_sd_sector_arg(ext, sector, count, &arg))
		return -1;
	ret = win_sd_short_cmd(ext, index, arg, SD_R1_STATE_TRAN);
	/* A write's own failure is left to its data phase to show. */
	return index == SD_CMD_WRITE_BLOCK ||
			       index == SD_CMD_WRITE_MULTIPLE_BLOCK
		       ? 0
		       : ret;
}

/* The OCR loop of ACMD41 (acmd) or CMD1, for 1.1 s at most. */
static BOOLEAN win_sd_op_cond(struct win_fdo_extension *ext, BOOLEAN acmd,
			      ULONG arg)
{
	LONGLONG deadline = win_sd_now() + WIN_SD_OP_COND_LIMIT;
	BOOLEAN unsent = FALSE;
	ULONG resp[4];
	int ret;

	/* If a command could not be issued, the loop ends at once. Any other failure, or a card that
	   is not ready, pauses and retries until the deadline. */
	while (win_sd_now() < deadline) {
		ret = acmd ? win_sd_send_acmd(ext, &unsent) : 0;
		if (unsent)
			return FALSE;
		if (!ret) {
			ret = win_sd_cmd_once(ext,
					      acmd ? SD_ACMD_SD_SEND_OP_COND
						   : SD_CMD_SEND_OP_COND,
					      arg, WIN_SD_RESP_SHORT, 0, resp,
					      &unsent);
			if (unsent)
				return FALSE;
			if (!ret) {
				/* The OCR is stored on every answer, so win_sd_identify_type can read the
				   high-capacity bit from the last one. */
				ext->card.ocr = resp[0];
				if (ext->card.ocr & SD_OCR_READY)
					return TRUE;
			}
		}
		win_sd_pause();
	}
	return FALSE;
}

static UCHAR win_sd_identify_type(struct win_fdo_extension *ext)
{
	ULONG resp[4];
	BOOLEAN v2;

	if (win_sd_go_idle_state(ext))
		return WIN_SD_CARD_NONE;
	/* CMD8 answered with its own check pattern marks a version 2 card. Only such a card is offered
	   high capacity in ACMD41. */
	v2 = !win_sd_cmd_tried(ext, SD_CMD_SEND_IF_COND, SD_IF_COND_CHECK,
			       WIN_SD_RESP_SHORT, 0, resp) &&
	     resp[0] == SD_IF_COND_CHECK;
	/* A card that answers ACMD41 is SD or SDHC, depending on its OCR. A card that answers only
	   CMD1 is MMC, and the host is switched into MMC mode for it. */
	if (win_sd_op_cond(ext, TRUE,
			   SD_OCR_VOLTAGES | (v2 ? SD_OCR_HIGH_CAPACITY : 0)))
		return (ext->card.ocr & SD_OCR_HIGH_CAPACITY) ? WIN_SD_CARD_SDHC
							      : WIN_SD_CARD_SD;
	if (win_sd_op_cond(ext, FALSE, SD_OCR_VOLTAGES)) {
		win_sd_write(ext, SDM_REG_CONTROL,
			     win_sd_read(ext, SDM_REG_CONTROL) | SDM_CTL_MMC);
		return WIN_SD_CARD_MMC;
	}
	return WIN_SD_CARD_NONE;
}

static int win_sd_read_registers_and_select(struct win_fdo_extension *ext)
{
	struct win_sd_card *card = &ext->card;
	ULONG resp[4];
	int ret;

	ret = win_sd_cmd_tried(ext, SD_CMD_ALL_SEND_CID, 0, WIN_SD_RESP_LONG, 0,
			       card->cid);
	if (ret)
		return ret;
	/* MMC is given its address, while SD is asked to publish one. The RCA is read from the
	   response for every type. */
	ret = win_sd_cmd_tried(ext, SD_CMD_SEND_RELATIVE_ADDR,
			       card->type == WIN_SD_CARD_MMC ? SD_MMC_RCA : 0,
			       WIN_SD_RESP_SHORT, SD_R1_STATE_IDENT, resp);
	if (ret)
		return ret;
	card->rca = resp[0] & SD_RCA_MASK;
	ret = win_sd_cmd_tried(ext, SD_CMD_SEND_CSD, win_sd_card_address(ext),
			       WIN_SD_RESP_LONG, 0, card->csd);
	if (ret)
		return ret;
	card->capacity =
		tvrl_sd_capacity(card->type, (const uint32_t *)card->csd);
	/* CMD7 is checked against the stand-by state. */
	return win_sd_cmd_tried(ext, SD_CMD_SELECT_CARD,
				win_sd_card_address(ext), WIN_SD_RESP_SHORT,
				SD_R1_STATE_STBY, resp);
}

static void win_sd_set_divider(struct win_fdo_extension *ext, ULONG divider)
{
	/* Only the divider bits are replaced, and the clock is switched on with every change. */
	ULONG clock = win_sd_read(ext, SDM_REG_CLOCK) & ~SDM_CLK_DIVIDER_MASK;

	win_sd_write(ext, SDM_REG_CLOCK, clock | divider | SDM_CLK_ON);
}

/* The first divider at which the card takes the bus: MMC on one bit with
 * CMD16, SD on four bits with ACMD6 (and CMD16 for standard capacity). */
static int win_sd_adjust_speed(struct win_fdo_extension *ext)
{
	ULONG d;
	int ret = -1;

	/* The first divider that works is kept. If none up to 82 works, the result of the last try is
	   returned. */
	for (d = 0; d <= WIN_SD_LAST_DIVIDER; d++) {
		win_sd_set_divider(ext, d);
		if (ext->card.type == WIN_SD_CARD_MMC) {
			ret = win_sd_set_block_length(ext);
			if (!ret)
				return 0;
			continue;
		}
		/* Four-bit mode is set on the host before the card is told. It stays set after a failure,
		   for the next divider. */
		win_sd_write(ext, SDM_REG_CLOCK,
			     win_sd_read(ext, SDM_REG_CLOCK) | SDM_CLK_BUS4);
		ret = win_sd_send_acmd_bus_width(ext);
		if (!ret)
			return ext->card.type == WIN_SD_CARD_SD
				       ? win_sd_set_block_length(ext)
				       : 0;
	}
	return ret;
}

int win_sd_card_configure(struct win_sd_card *card,
			  struct win_fdo_extension *ext)
{
	int ret;

	/* The record is zeroed first, so any failure below leaves valid at 0. */
	RtlZeroMemory(card, sizeof(*card));
	win_sd_write(ext, SDM_REG_CONTROL,
		     win_sd_read(ext, SDM_REG_CONTROL) & ~(ULONG)SDM_CTL_MMC);
	win_sd_write(ext, SDM_REG_CLOCK,
		     win_sd_read(ext, SDM_REG_CLOCK) &
			     ~(ULONG)SDM_CLK_HIGH_SPEED);
	win_sd_write(ext, SDM_REG_CLOCK,
		     win_sd_read(ext, SDM_REG_CLOCK) & ~(ULONG)SDM_CLK_BUS4);
	win_sd_set_divider(ext, WIN_SD_DIVIDER_IDENT);
	card->type = win_sd_identify_type(ext);
	if (card->type == WIN_SD_CARD_NONE)
		return -1;
	ret = win_sd_read_registers_and_select(ext);
	if (!ret)
		ret = win_sd_adjust_speed(ext);
	if (ret)
		return ret;
	/* valid is set only after identification, selection and the speed setup have all succeeded. */
	card->valid = 1;
	return 0;
}
