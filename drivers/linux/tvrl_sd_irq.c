// SPDX-License-Identifier: GPL-2.0
/*
 * SD-master interrupt work: card changes, the FIFO service of programmed I/O,
 * data errors and data end, command events and the DMA segment chain. Runs in
 * the card's hard interrupt handler: it only moves data, records events and
 * wakes the waiters.
 */
#include <linux/blkdev.h>
#include <linux/kernel.h>

#include "tvrl_main.h"
#include "tvrl_regs.h"
#include "tvrl_sd_master.h"
#include "tvrl_sdm_regs.h"

#define SD_FIFO_BLOCK_WORDS 128
#define SD_TX_BLOCKS_PER_PASS 8

static void sd_wake_data_waiters(u8 error)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	sd->xfer_done = 1;
	if (error)
		sd->xfer_error = 1;
	wake_up_interruptible_all(&tvrl_sd_completion);
}

/* Exactly one card-change enable is on: the one for the change to come. */
static void sd_card_change_isr(u32 st)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	sd_update_int_enable(SDM_INT_CARD_CHANGE_OFF,
			     (st & SDM_ST_CARD_PRESENT) ? SDM_ST_CARD_ABSENT
							: SDM_ST_CARD_PRESENT);
	/* A transfer to a card that has gone fails now, not at its time-out. */
	if (st & SDM_ST_CARD_ABSENT)
		sd_wake_data_waiters(1);
	if (sd->card_change_cb)
		sd->card_change_cb();
	sd->card_change_count++;
}

static void sd_fifo_move(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	u32 *words;
	int i, n;

	if (!sd->xfer_buf)
		return;
	if (sd_read(SDM_REG_DATA_CONTROL) & SDM_DATA_CARD_TO_HOST) {
		while ((sd_read(SDM_REG_STATUS) & SDM_ST_RX_512) &&
		       sd->xfer_pos < sd->xfer_len) {
			words = (u32 *)(sd->xfer_buf + sd->xfer_pos);
			for (i = 0; i < SD_FIFO_BLOCK_WORDS; i++)
				words[i] = sd_read(SDM_REG_FIFO);
			sd->xfer_pos += 512;
			sd->rx_blocks++;
		}
		return;
	}
	for (n = 0; n < SD_TX_BLOCKS_PER_PASS &&
		    (sd_read(SDM_REG_STATUS) & SDM_ST_TX_512) &&
		    sd->xfer_pos < sd->xfer_len;
	     n++) {
		words = (u32 *)(sd->xfer_buf + sd->xfer_pos);
		for (i = 0; i < SD_FIFO_BLOCK_WORDS; i++)
			sd_write(SDM_REG_FIFO, words[i]);
		sd->xfer_pos += 512;
	}
}

/* The transfer buffer at the piece of the current request where the FIFO
 * service stands: one segment, as long as the segment and its bio allow. */
static void sd_pio_point_at_piece(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	struct bio_vec v;

	while (sd->pio_bio && !sd->pio_iter.bi_size) {
		sd->pio_bio = sd->pio_bio->bi_next;
		if (sd->pio_bio)
			sd->pio_iter = sd->pio_bio->bi_iter;
	}
	sd->xfer_pos = 0;
	if (!sd->pio_bio) {
		sd->xfer_buf = NULL;
		sd->xfer_len = 0;
		return;
	}
	v = bio_iter_iovec(sd->pio_bio, sd->pio_iter);
	sd->xfer_buf = (u8 *)page_address(v.bv_page) + v.bv_offset;
	sd->xfer_len = v.bv_len;
}

void sd_pio_start_request(struct request *req)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	sd->pio_bio = req->bio;
	if (req->bio)
		sd->pio_iter = req->bio->bi_iter;
	sd_pio_point_at_piece();
}

/* The piece the FIFO moved is done: a read completes it at once; a write is
 * completed by its server once the data phase has ended without error, since
 * the data may still sit in the transmit FIFO. True while the request has more
 * to move. */
static bool sd_pio_piece_done(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	bool to_card = !(sd_read(SDM_REG_DATA_CONTROL) & SDM_DATA_CARD_TO_HOST);

	if (!to_card && !blk_end_request(sd->cur_req, 0, sd->xfer_len)) {
		sd->cur_req = NULL;
		return false;
	}
	bio_advance_iter(sd->pio_bio, &sd->pio_iter, sd->xfer_len);
	sd_pio_point_at_piece();
	return sd->xfer_len != 0;
}

/* The FIFO levels stay asserted while the FIFOs have room or data; once the
 * data phase has nothing more to move they would only storm the line and
 * hide its data end. */
static void sd_fifo_quiet(void)
{
	sd_update_int_enable(~(u32)(SDM_ST_TX_512 | SDM_ST_RX_512), 0);
}

void sd_fifo_isr(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	for (;;) {
		sd_fifo_move();
		if (sd->xfer_buf && sd->xfer_pos < sd->xfer_len)
			return;
		if (!sd->cur_req || !sd->xfer_len || !sd_pio_piece_done()) {
			sd_fifo_quiet();
			return;
		}
	}
}

static void sd_ack_each(u32 status, const u32 *bits, int count)
{
	int i;

	for (i = 0; i < count; i++)
		if (status & bits[i])
			sd_write(SDM_REG_INT_CLEAR, bits[i]);
}

static void sd_data_error_isr(u32 status)
{
	static const u32 errors[] = {0x2, 0x8, 0x10, 0x20, 0x200};

	sd_ack_each(status, errors, ARRAY_SIZE(errors));
	sd_tx_disable();
	sd_rx_disable();
	if (!no_dma)
		sd_dma_stop();
	sd_wake_data_waiters(1);
	tvrl_sd_master_dev.data_error_count++;
}

/* A card-to-host DMA transfer ends with its last segment, not with the data
 * end; every other data phase ends here. */
static void sd_data_end_isr(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	sd_write(SDM_REG_INT_CLEAR, SDM_ST_DATA_END);
	sd_rx_disable();
	sd_tx_disable();
	if (!sd->dma_segments || sd->dma_to_card)
		sd_wake_data_waiters(0);
	sd->data_end_count++;
}

static void sd_command_isr(u32 status, u32 st)
{
	static const u32 events[] = {SDM_ST_CMD_ERROR, SDM_ST_CMD_TIMEOUT,
				     SDM_ST_CMD_DONE, SDM_ST_CMD_SENT,
				     SDM_ST_CMD_BUSY};
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	sd_ack_each(status, events, ARRAY_SIZE(events));
	spin_lock(&sd->cmd_lock);
	sd->cmd_status |= st;
	spin_unlock(&sd->cmd_lock);
	wake_up_interruptible_all(&tvrl_sd_completion);
	sd->cmd_count++;
}

static void sd_master_isr(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	u32 status = sd_read(SDM_REG_STATUS);
	u32 st = status & sd_read(SDM_REG_INT_ENABLE);

	sd->irq_count++;
	if (st & SDM_ST_CARD_CHANGE)
		sd_card_change_isr(st);
	if (st & SDM_ST_FIFO) {
		sd_fifo_isr();
		sd->fifo_count++;
	}
	if (st & SDM_ST_DATA_ERRORS)
		sd_data_error_isr(status);
	if (st & SDM_ST_DATA_END)
		sd_data_end_isr();
	if (st & SDM_ST_CMD_BITS)
		sd_command_isr(status, st);
}

static void sd_dma_isr(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	if (!(tvrl_pci_ctrl_read(FPGA_REG_STATUS) & FPGA_ST_DMA_BUSY) &&
	    sd->cur_req) {
		if (sd->dma_next_segment < sd->dma_segments) {
			sd_dma_run(sd->dma_to_card);
		} else if (!sd->dma_to_card) {
			sd_dma_stop();
			sd_wake_data_waiters(0);
		}
	}
	tvrl_pci_ctrl_write(FPGA_REG_STATUS, FPGA_CTL_DMA_ACK);
}

void tvrl_sd_master_irq_handler(u16 pending)
{
	if (pending & FPGA_ST_SD_IRQ)
		sd_master_isr();
	if (pending & FPGA_ST_DMA_IRQ)
		sd_dma_isr();
}
