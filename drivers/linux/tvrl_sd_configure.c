// SPDX-License-Identifier: GPL-2.0
/*
 * Identification and configuration of the card in the slot: type, registers,
 * capacity, bus width, clock and, for SD cards that can, high speed.
 */
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/sched.h>
#include <linux/string.h>

#include "tvrl_main.h"
#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_values.h"
#include "tvrl_sdm_regs.h"

#define SD_OP_COND_TICKS (HZ * 11 / 10) /* 1.1 s */
#define SD_DATA_READ_TICKS (HZ / 10)	/* 100 ms */
#define SD_LAST_DIVIDER 124
#define SD_SCR_WORDS 2
#define SD_SWITCH_WORDS 16
#define SD_SWITCH_CHECK 0x00FFFFFF
#define SD_SWITCH_HIGH_SPEED 0x80FFFFF1

static struct tvrl_sd_master_dev *const sd = &tvrl_sd_master_dev;

static void sd_clear_card(void)
{
	sd->card_valid = 0;
	sd->card_type = SD_CARD_NONE;
	sd->ocr = 0;
	memset(sd->cid, 0, sizeof(sd->cid));
	memset(sd->csd, 0, sizeof(sd->csd));
	sd->rca = 0;
	sd->capacity = 0;
	sd->read_timeout = 0;
	sd->write_timeout = 0;
}

static void sd_clear_bits(u16 reg, u32 bits)
{
	sd_write(reg, sd_read(reg) & ~bits);
}

static void sd_set_bits(u16 reg, u32 bits)
{
	sd_write(reg, sd_read(reg) | bits);
}

/* CMD8: whether the card speaks version 2.00 or later. */
static bool sd_send_if_cond(void)
{
	u32 resp[4];

	return !sd_cmd_tried(SD_CMD_SEND_IF_COND, SD_IF_COND_CHECK,
			     SD_RESP_SHORT, 0, resp) &&
	       resp[0] == SD_IF_COND_CHECK;
}

/* The OCR loop of ACMD41 (acmd) or CMD1, for 1.1 s at most: true once the
 * card reports power-up finished. */
static bool sd_op_cond(bool acmd, u32 arg)
{
	unsigned long start = jiffies;
	bool unsent;
	u32 resp[4];
	int ret;

	while (!time_after_eq(jiffies, start + SD_OP_COND_TICKS)) {
		ret = acmd ? sd_send_acmd(&unsent) : 0;
		if (unsent)
			return false;
		if (!ret) {
			ret = sd_cmd_once(acmd ? SD_ACMD_SD_SEND_OP_COND
					       : SD_CMD_SEND_OP_COND,
					  arg, SD_RESP_SHORT, 0, resp, &unsent);
			if (unsent)
				return false;
			if (!ret) {
				sd->ocr = resp[0];
				if (sd->ocr & SD_OCR_READY)
					return true;
			}
		}
		yield();
	}
	return false;
}

/* CMD0 to CMD1 or ACMD41: the card's type, or SD_CARD_NONE. */
static u8 sd_identify_type(void)
{
	bool v2;

	if (sd_go_idle_state())
		return SD_CARD_NONE;
	v2 = sd_send_if_cond();
	if (sd_op_cond(true, SD_OCR_VOLTAGES | (v2 ? SD_OCR_HIGH_CAPACITY : 0)))
		return (sd->ocr & SD_OCR_HIGH_CAPACITY) ? SD_CARD_SDHC
							: SD_CARD_SD;
	if (sd_op_cond(false, SD_OCR_VOLTAGES)) {
		sd_set_bits(SDM_REG_CONTROL, SDM_CTL_MMC);
		return SD_CARD_MMC;
	}
	return SD_CARD_NONE;
}

/* CMD2, CMD3, CMD9 and CMD7: registers, address and selection. */
static int sd_read_registers_and_select(void)
{
	u32 resp[4];
	int ret;

	ret = sd_cmd_tried(SD_CMD_ALL_SEND_CID, 0, SD_RESP_LONG, 0, sd->cid);
	if (ret)
		return ret;
	ret = sd_cmd_tried(SD_CMD_SEND_RELATIVE_ADDR,
			   sd->card_type == SD_CARD_MMC ? SD_MMC_RCA : 0,
			   SD_RESP_SHORT, SD_R1_STATE_IDENT, resp);
	if (ret)
		return ret;
	sd->rca = resp[0] & SD_RCA_MASK;
	ret = sd_cmd_tried(SD_CMD_SEND_CSD, sd_card_address(), SD_RESP_LONG, 0,
			   sd->csd);
	if (ret)
		return ret;
	sd->capacity = tvrl_sd_capacity(sd->card_type, sd->csd);
	return sd_cmd_tried(SD_CMD_SELECT_CARD, sd_card_address(),
			    SD_RESP_SHORT, SD_R1_STATE_STBY, resp);
}

/* MMC: the first divider at which CMD16 passes; the 1-bit bus stays. */
static int sd_mmc_adjust_speed(void)
{
	int d, ret = -1;

	for (d = 0; d <= SD_LAST_DIVIDER; d++) {
		sd_set_clock(d);
		ret = sd_set_block_length();
		if (!ret)
			return 0;
	}
	return ret;
}

int tvrl_sd_card_adjust_speed(u8 first)
{
	int d, ret = -1;

	for (d = first; d <= SD_LAST_DIVIDER; d++) {
		sd_set_clock(d);
		sd_set_bits(SDM_REG_CLOCK, SDM_CLK_BUS4);
		ret = sd_send_acmd_bus_width();
		if (ret)
			continue;
		return sd->card_type == SD_CARD_SD ? sd_set_block_length() : 0;
	}
	return ret;
}

static u32 swab32_word(u32 w)
{
	return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) |
	       (w << 24);
}

/* Up to n FIFO words, byte-swapped, whenever the FIFO has one, until the
 * deadline. */
static void sd_read_fifo_words(u32 *words, int n, unsigned long deadline)
{
	int got = 0;

	while (got < n && !time_after_eq(jiffies, deadline)) {
		if (sd_read(SDM_REG_STATUS) & SDM_ST_RX_NOT_EMPTY)
			words[got++] = swab32_word(sd_read(SDM_REG_FIFO));
		else
			yield();
	}
}

static void sd_program_data_read(u32 length, u32 control)
{
	sd_write(SDM_REG_DATA_TIMEOUT, sd->read_timeout);
	sd_write(SDM_REG_DATA_LENGTH, length);
	sd_write(SDM_REG_DATA_CONTROL, control);
}

static void sd_end_data_read(void)
{
	sd_data_stop();
	sd_receive_drain();
}

/* ACMD51: the SCR, word 0 holding bits 63:32. */
static int sd_read_scr(u32 *scr)
{
	unsigned long start = jiffies;
	bool unsent;
	u32 resp[4];
	int ret = -1;

	sd_program_data_read(8, SDM_DATA_READ_SCR);
	while (!time_after_eq(jiffies, start + SD_OP_COND_TICKS)) {
		ret = sd_send_acmd(&unsent);
		if (unsent)
			break;
		if (!ret) {
			ret = sd_cmd_once(SD_ACMD_SEND_SCR, 0, SD_RESP_SHORT,
					  SD_R1_STATE_TRAN, resp, &unsent);
			if (unsent)
				break;
			if (!ret) {
				sd_read_fifo_words(scr, SD_SCR_WORDS,
						   start + SD_DATA_READ_TICKS);
				break;
			}
		}
		yield();
	}
	sd_end_data_read();
	return ret;
}

/* CMD6 check: whether the card offers high speed (status bit 401). */
static int sd_offers_high_speed(bool *offered)
{
	u32 status[SD_SWITCH_WORDS] = {0};
	int ret;

	sd_program_data_read(64, SDM_DATA_READ_SWITCH);
	ret = sd_send_switch_func(SD_SWITCH_CHECK);
	if (!ret)
		sd_read_fifo_words(status, SD_SWITCH_WORDS,
				   jiffies + SD_DATA_READ_TICKS);
	sd_end_data_read();
	*offered = status[3] & (1u << 17);
	return ret;
}

static int sd_switch_to_high_speed(void)
{
	bool offered;
	int ret = sd_offers_high_speed(&offered);

	if (ret || !offered)
		return ret;
	ret = sd_send_switch_func(SD_SWITCH_HIGH_SPEED);
	if (ret)
		return ret;
	sd_set_bits(SDM_REG_CLOCK, SDM_CLK_HIGH_SPEED);
	if (!tvrl_sd_card_adjust_speed(0))
		return 0;
	sd_clear_bits(SDM_REG_CLOCK, SDM_CLK_HIGH_SPEED);
	return tvrl_sd_card_adjust_speed(0);
}

/* Bus width, clock, SCR and high speed of an SD or SDHC card. */
static int sd_configure_sd_bus(void)
{
	u32 scr[SD_SCR_WORDS] = {0};
	int ret = tvrl_sd_card_adjust_speed(0);

	if (ret)
		return ret;
	ret = sd_read_scr(scr);
	if (ret)
		return ret;
	if (no_sd_hs || !((scr[0] >> 24) & 0xF))
		return 0;
	return sd_switch_to_high_speed();
}

int tvrl_sd_card_configure(void)
{
	int ret;

	sd_clear_card();
	sd_clear_bits(SDM_REG_CONTROL, SDM_CTL_MMC);
	sd_clear_bits(SDM_REG_CLOCK, SDM_CLK_HIGH_SPEED);
	sd_clear_bits(SDM_REG_CLOCK, SDM_CLK_BUS4);
	sd_set_clock(SD_IDENT_CLOCK_DIVIDER);
	sd->card_type = sd_identify_type();
	if (sd->card_type == SD_CARD_NONE)
		return -1;
	ret = sd_read_registers_and_select();
	if (!ret)
		ret = sd->card_type == SD_CARD_MMC ? sd_mmc_adjust_speed()
						   : sd_configure_sd_bus();
	if (ret)
		return ret;
	sd->card_valid = 1;
	return 0;
}
