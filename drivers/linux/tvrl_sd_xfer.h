/* Block transfers to and from the configured card: buffer transfers, the
 * block-request servers and the pieces of a data phase they share. */
#ifndef TVRL_SD_XFER_H
#define TVRL_SD_XFER_H

#include <linux/blkdev.h>
#include <linux/types.h>

/* Wait for the done flag: 500 ms a block. */
#define SD_BLOCK_WAIT_TICKS (HZ / 2)

/* The start of every data phase: the card present, the data phase prepared,
 * the card in the transfer state, the transfer fields set. 0, -ENODEV without
 * a card, or the status check's result. */
int sd_start_data_phase(u8 *buf, u32 len);
/* The data registers, the control word last. */
void sd_program_data(u32 timeout, u32 length, u32 control);
/* Waits up to ticks for the interrupt work to end the data phase: true when
 * it ended without error. A time-out or a signal marks done and error 0xFF. */
bool sd_wait_data(unsigned long ticks);

int tvrl_sd_read_block(u8 *buf, u32 sector);
int tvrl_sd_write_block(u8 *buf, u32 sector);
int tvrl_sd_read_multiple_block(u8 *buf, u32 sector, u32 count);
int tvrl_sd_write_multiple_block(u8 *buf, u32 sector, u32 count);

/* The request carries data the servers can move: a bio with bytes, no
 * discard. */
bool sd_request_has_data(struct request *req);
/* Serve one block request, by DMA unless no_dma is set: 0 when served; -22
 * without data (the request is left alone); otherwise the request has been
 * ended with -EIO and the result tells why. */
int tvrl_sd_read_blk_req(struct request_queue *q, struct request *req);
int tvrl_sd_write_blk_req(struct request_queue *q, struct request *req);
int tvrl_sd_dma_read_blk_req(struct request_queue *q, struct request *req);
int tvrl_sd_no_dma_read_blk_req(struct request_queue *q, struct request *req);
int tvrl_sd_dma_write_blk_req(struct request_queue *q, struct request *req);
int tvrl_sd_no_dma_write_blk_req(struct request_queue *q, struct request *req);

#endif
