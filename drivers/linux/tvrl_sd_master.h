/* The card's SD-master host controller: its state and start-up. */
#ifndef TVRL_SD_MASTER_H
#define TVRL_SD_MASTER_H

#include <linux/pci.h>
#include <linux/spinlock.h>
#include <linux/types.h>
#include <linux/wait.h>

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
	u32 dma_segments;
	u32 dma_next_segment;
};

#define SD_CARD_NONE 0
#define SD_CARD_MMC 1
#define SD_CARD_SD 2
#define SD_CARD_SDHC 3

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
/* Interrupt work of the controller, for the BAR0 status bits set and enabled.
 */
void tvrl_sd_master_irq_handler(u16 pending);

#endif
