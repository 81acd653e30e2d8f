/* The card's SD-master host controller: its state, start-up, commands and
 * interrupt work. */
#ifndef TVRL_SD_MASTER_H
#define TVRL_SD_MASTER_H

#include <linux/blkdev.h>
#include <linux/pci.h>
#include <linux/scatterlist.h>
#include <linux/spinlock.h>
#include <linux/types.h>
#include <linux/wait.h>

#include "tvrl_sd_cmd.h"
#include "tvrl_sd_values.h"

#define SD_DMA_MAX_SEGMENTS 32

struct tvrl_sd_master_dev {
	u8 card_valid;
	u8 card_type; /* 0 none, 1 MMC, 2 SD, 3 SDHC */
	u32 ocr;
	u32 cid[4];
	u32 csd[4]; /* long responses as read, word 0 holding bits 127:96 */
	u32 rca;
	u64 capacity;
	u32 read_timeout; /* SD clock cycles */
	u32 write_timeout;

	u8 *xfer_buf;
	u8 xfer_done;
	u8 xfer_error;
	u32 xfer_len;
	u32 xfer_pos;

	u32 irq_count;
	u32 data_error_count;
	u32 data_end_count;
	u32 card_change_count;
	u32 fifo_count;
	u32 cmd_count;

	u32 cmd_status; /* guarded by cmd_lock */
	u32 rx_blocks;

	void (*card_change_cb)(void);

	spinlock_t cmd_lock;
	spinlock_t enable_lock;

	struct pci_dev *pdev;
	u8 dma_to_card;
	u32 dma_segments; /* bus segments mapped, 0 when nothing is mapped */
	u32 dma_mapped_entries; /* entries of sg handed to the mapping */
	u32 dma_next_segment;
	u32 dma_runs;
	struct scatterlist sg[SD_DMA_MAX_SEGMENTS];

	struct request *cur_req;
	/* Where the FIFO service stands in the current request's data. */
	struct bio *pio_bio;
	struct bvec_iter pio_iter;
};

#define SD_CARD_NONE TVRL_SD_CARD_NONE
#define SD_CARD_MMC TVRL_SD_CARD_MMC
#define SD_CARD_SD TVRL_SD_CARD_SD
#define SD_CARD_SDHC TVRL_SD_CARD_SDHC

/* The identification clock divider: 400 kHz. */
#define SD_IDENT_CLOCK_DIVIDER 123

extern struct tvrl_sd_master_dev tvrl_sd_master_dev;
extern u32 tvrl_sd_max_sectors;
extern u32 tvrl_sd_max_segments;
extern wait_queue_head_t tvrl_sd_completion;

/* Resets and starts the controller, decides DMA and high speed and sets the
 * transfer limits: 0, or -EIO when the controller does not come up or no 32-bit
 * DMA is possible. */
int tvrl_sd_controller_init(struct pci_dev *pdev);
/* Programs the clock divider and recomputes the data time-outs. */
void sd_set_clock(u8 divider);
/* The SD clock in kHz as programmed now. */
u32 sd_clock_khz(void);
/* 0 once (register & mask) == value; -1 after count + 1 sleeps of 1 ms. */
int wait_for_bit(u16 reg, u32 mask, u32 value, unsigned int count);

/* SD-master register access in the accessor set probe chose. */
u32 sd_read(u16 reg);
void sd_write(u16 reg, u32 value);
/* Read-modify-write of the interrupt enables under the enable lock. */
void sd_update_int_enable(u32 and_mask, u32 or_mask);
void sd_tx_enable(void);
void sd_tx_disable(void);
void sd_rx_enable(void);
void sd_rx_disable(void);

/* The command events gathered since the last command was issued. */
u32 sd_cmd_status(void);
/* sd_cmd_issue and sd_cmd_response (tvrl_sd_cmd.h) on this controller: the
 * response is waited for 1 s at most, interruptibly. */
int sd_send_cmd(u8 index, u32 arg, int kind);
int sd_get_cmd_resp(u8 index, int kind, u32 *resp);

/* Data-phase idioms: stop, stop and acknowledge every event, empty the receive
 * FIFO, push out the transmit FIFO. */
void sd_data_stop(void);
void sd_data_prepare(void);
void sd_receive_drain(void);
void sd_transmit_flush(void);

/* Interrupt work of the controller, for the BAR0 status bits set and enabled.
 */
void tvrl_sd_master_irq_handler(u16 pending);
/* FIFO service of a programmed-I/O data phase. */
void sd_fifo_isr(void);
/* Points the FIFO service at the start of the current request's data. */
void sd_pio_start_request(struct request *req);

/* Starts the next mapped segment in direction (1 memory to card): 0, or -1
 * when none is left or the engine is busy. */
int sd_dma_run(u8 direction);
/* Builds the request's scatter list and maps it for the direction (1 memory
 * to card), the first segment next: 0, or -1 when it could not be mapped. */
int sd_dma_map_request(struct request_queue *q, struct request *req,
		       u8 direction);
/* Stops the engine and unmaps the segments: 0. */
int sd_dma_stop(void);

#endif
