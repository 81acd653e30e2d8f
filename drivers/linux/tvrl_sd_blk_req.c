// SPDX-License-Identifier: GPL-2.0
/*
 * Block-request servers: one request of the block layer by DMA through the
 * FPGA's segment engine or by programmed I/O through the FIFO service, in up
 * to three attempts.
 */
#include <asm/barrier.h>
#include <linux/blkdev.h>
#include <linux/errno.h>
#include <linux/kernel.h>

#include "tvrl_main.h"
#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_xfer.h"
#include "tvrl_sdm_regs.h"

#define SD_ATTEMPTS 3

static struct tvrl_sd_master_dev *const sd = &tvrl_sd_master_dev;

/* One attempt: 0 when the request was served, else the result with which it
 * was ended; *retry when the data phase failed and may be tried again. */
typedef int (*sd_attempt_fn)(struct request_queue *q, struct request *req,
			     bool *retry);

bool sd_request_has_data(struct request *req)
{
	struct bio *bio = req ? req->bio : NULL;

	return bio && bio->bi_iter.bi_size &&
	       !((req->cmd_flags | bio->bi_rw) & REQ_DISCARD) &&
	       bio_data(bio) && blk_rq_bytes(req);
}

static void sd_fail_request(struct request *req)
{
	blk_end_request_all(req, -EIO);
	sd->cur_req = NULL;
}

/* The request's first sector as a command takes it; one past any card when it
 * does not fit. */
static u32 sd_request_sector(struct request *req)
{
	return blk_rq_pos(req) > 0xFFFFFFFFull ? 0xFFFFFFFF
					       : (u32)blk_rq_pos(req);
}

static int sd_pio_read_attempt(struct request_queue *q, struct request *req,
			       bool *retry)
{
	u32 sectors = blk_rq_sectors(req);
	int ret;

	sd_pio_start_request(req);
	sd_program_data(sd->read_timeout, sectors * 512, SDM_DATA_READ_BLOCKS);
	sd_rx_enable();
	ret = sd_send_read_multiple_block(sd_request_sector(req), sectors);
	if (ret) {
		sd_rx_disable();
		sd_data_stop();
		sd_fail_request(req);
		return ret;
	}
	*retry = !sd_wait_data(sectors * SD_BLOCK_WAIT_TICKS);
	sd_rx_disable();
	if (*retry)
		return -1;
	if (sd->cur_req)
		sd_fail_request(req); /* the data phase ended short */
	sd_send_stop();
	sd_receive_drain();
	return 0;
}

/* A write's pieces are completed only after an error-free data end: until
 * then the data may still sit in the transmit FIFO. */
static int sd_pio_write_attempt(struct request_queue *q, struct request *req,
				bool *retry)
{
	u32 sectors = blk_rq_sectors(req);

	sd_pio_start_request(req);
	if (sd_send_write_multiple_block(sd_request_sector(req), sectors)) {
		sd_fail_request(req);
		return -1;
	}
	sd_program_data(sd->write_timeout, sectors * 512,
			SDM_DATA_WRITE_BLOCKS);
	sd_tx_enable();
	*retry = !sd_wait_data(sectors * SD_BLOCK_WAIT_TICKS);
	sd_tx_disable();
	if (*retry)
		return -1;
	blk_end_request_all(req, sd->xfer_len ? -EIO : 0);
	sd->cur_req = NULL;
	sd_send_stop();
	return 0;
}

static int sd_dma_read_attempt(struct request_queue *q, struct request *req,
			       bool *retry)
{
	u32 sectors = blk_rq_sectors(req);
	int ret = -1;

	sd_program_data(sd->read_timeout, blk_rq_bytes(req) & ~511u,
			SDM_DATA_READ_BLOCKS);
	if (!sd_dma_map_request(q, req, 0)) {
		sd_update_int_enable(~0u, SDM_INT_DMA_READ);
		if (!sd_dma_run(0))
			ret = sd_send_read_multiple_block(
				sd_request_sector(req), sectors);
	}
	if (ret) {
		sd_dma_stop();
		sd_rx_disable();
		sd_data_stop();
		sd_fail_request(req);
		return ret;
	}
	*retry = !sd_wait_data(sectors * SD_BLOCK_WAIT_TICKS);
	sd_rx_disable();
	sd_dma_stop();
	if (*retry)
		return -1;
	sd_write(SDM_REG_DATA_CONTROL, SDM_DATA_STOP);
	sd_write(SDM_REG_INT_CLEAR, SDM_ST_DATA_END);
	blk_end_request_all(req, 0);
	sd->cur_req = NULL;
	sd_send_stop();
	sd_receive_drain();
	return 0;
}

static int sd_dma_write_attempt(struct request_queue *q, struct request *req,
				bool *retry)
{
	u32 sectors = blk_rq_sectors(req);
	int ret;

	if (sd_send_write_multiple_block(sd_request_sector(req), sectors)) {
		sd_fail_request(req);
		return -1;
	}
	sd_program_data(sd->write_timeout, sectors * 512,
			SDM_DATA_WRITE_BLOCKS);
	ret = sd_dma_map_request(q, req, 1);
	if (!ret) {
		sd_update_int_enable(~0u, SDM_INT_DMA_WRITE);
		ret = sd_dma_run(1);
	}
	if (ret) {
		sd_dma_stop();
		sd_fail_request(req);
		sd->xfer_done = 0xFF;
		sd->xfer_error = 0xFF;
	}
	*retry = sd->xfer_error || !sd_wait_data(sectors * SD_BLOCK_WAIT_TICKS);
	sd_tx_disable();
	sd_dma_stop();
	if (*retry)
		return -1;
	if (sd->cur_req) {
		blk_end_request_all(req, 0);
		sd->cur_req = NULL;
	}
	sd_send_stop();
	return 0;
}

/* After a failed data phase: stop the card and the controller and empty the
 * FIFO of the direction. */
static void sd_clean_up_failed_phase(bool write)
{
	sd_send_stop();
	sd_data_stop();
	if (write)
		sd_transmit_flush();
	else
		sd_receive_drain();
}

static int sd_serve(struct request_queue *q, struct request *req, bool write,
		    sd_attempt_fn attempt)
{
	int n, ret;
	bool retry;

	if (!sd_request_has_data(req))
		return -EINVAL;
	if (blk_rq_bytes(req) > tvrl_sd_max_sectors * 512) {
		blk_end_request_all(req, -EIO);
		return -EINVAL;
	}
	for (n = 1;; n++) {
		ret = sd_start_data_phase(NULL, 0);
		if (ret) {
			sd_fail_request(req);
			return ret;
		}
		sd->cur_req = req;
		retry = false;
		ret = attempt(q, req, &retry);
		if (!retry)
			return ret;
		sd_clean_up_failed_phase(write);
		if (!sd->cur_req)
			return -1;
		if (n == SD_ATTEMPTS) {
			sd_fail_request(req);
			return -1;
		}
		if (!sd_request_has_data(req))
			return -EINVAL;
	}
}

int tvrl_sd_dma_read_blk_req(struct request_queue *q, struct request *req)
{
	return sd_serve(q, req, false, sd_dma_read_attempt);
}

int tvrl_sd_no_dma_read_blk_req(struct request_queue *q, struct request *req)
{
	return sd_serve(q, req, false, sd_pio_read_attempt);
}

int tvrl_sd_dma_write_blk_req(struct request_queue *q, struct request *req)
{
	return sd_serve(q, req, true, sd_dma_write_attempt);
}

int tvrl_sd_no_dma_write_blk_req(struct request_queue *q, struct request *req)
{
	return sd_serve(q, req, true, sd_pio_write_attempt);
}

int tvrl_sd_read_blk_req(struct request_queue *q, struct request *req)
{
	return no_dma ? tvrl_sd_no_dma_read_blk_req(q, req)
		      : tvrl_sd_dma_read_blk_req(q, req);
}

int tvrl_sd_write_blk_req(struct request_queue *q, struct request *req)
{
	return no_dma ? tvrl_sd_no_dma_write_blk_req(q, req)
		      : tvrl_sd_dma_write_blk_req(q, req);
}
