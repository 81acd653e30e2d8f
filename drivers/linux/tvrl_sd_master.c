// SPDX-License-Identifier: GPL-2.0
/*
 * SD-master host controller: state, start-up, clock and data time-outs, command
 * issue and response, the data-phase idioms.
 */
#include <asm/barrier.h>
#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/sched.h>
#include <linux/pci.h>
#include <linux/printk.h>
#include <linux/string.h>

#include "tvrl_main.h"
#include "tvrl_regs.h"
#include "tvrl_sd_cmd.h"
#include "tvrl_sd_master.h"
#include "tvrl_sdm_regs.h"

// The single controller state; the interrupt work and the process-context code both use it, and
// only cmd_status has its own lock.
struct tvrl_sd_master_dev tvrl_sd_master_dev;
u32 tvrl_sd_max_sectors;
u32 tvrl_sd_max_segments;
// Woken by both data and command events, so each waiter must recheck its own condition after
// waking.
DECLARE_WAIT_QUEUE_HEAD(tvrl_sd_completion);

/* The controller's data-phase loops are bounded, so that a controller that
 * never empties its FIFOs cannot hold the probe. */
#define SD_FIFO_DRAIN_MAX_WORDS 4096
#define SD_FLUSH_MAX_PASSES 16
#define SD_START_WAIT_MS 1000
#define SD_FLUSH_WAIT_MS 1000
#define SD_DATA_STOP_WAIT_MS 1000

#define SD_BASE_CLOCK_KHZ 50000

u32 sd_read(u16 reg)
{
	return tvrl_pci_sd_read(reg);
}

void sd_write(u16 reg, u32 value)
{
	tvrl_pci_sd_write(reg, value);
}

// Reads count + 1 times and sleeps 1 ms after every miss, so it may only run where sleeping is
// allowed.
int wait_for_bit(u16 reg, u32 mask, u32 value, unsigned int count)
{
	unsigned int i;

	for (i = 0; i <= count; i++) {
		if ((sd_read(reg) & mask) == value)
			return 0;
		msleep(1);
	}
	return -1;
}

// Rounds up: the divider path equals ceil(50000 / (d + 2)), since 50001999 is 50000000 plus the
// denominator less one. For d = 123 it gives 50124999 / 125000 = 400 kHz.
u32 sd_clock_khz(void)
{
	u32 clock = sd_read(SDM_REG_CLOCK);
	u32 d = clock & SDM_CLK_DIVIDER_MASK;

	if (clock & SDM_CLK_HIGH_SPEED)
		return SD_BASE_CLOCK_KHZ;
	return (1000 * d + 50001999) / (1000 * d + 2000);
}

/* Access time in nanoseconds from the CSD's TAAC byte. */
static u64 sd_taac_ns(u8 taac)
{
	static const u8 tenfold_value[16] = {10, 10, 12, 13, 15, 20, 25, 30,
					     35, 40, 45, 50, 55, 60, 70, 80};
	static const u32 unit_scale[8] = {1,	1,     10,     100,
					  1000, 10000, 100000, 1000000};
	// Bits 6:3 pick a value kept at ten times its size, and bits 2:0 pick the unit. Unit 0 (1 ns)
	// divides by ten; each higher unit scales by one less power of ten. Example: 0x26 gives value
	// 15 and unit 6, so 15 * 100000 = 1500000 ns.
	u64 v = tenfold_value[(taac >> 3) & 0xF];

	if ((taac & 7) == 0)
		return v / 10;
	return v * unit_scale[taac & 7];
}

static void sd_compute_timeouts(u32 khz)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	u8 taac, nsac, r2w;
	u64 access, read;

	// Any other type, SDHC included, gets fixed time-outs of 110 ms and 510 ms, counted in clock
	// cycles (khz cycles per ms).
	if (sd->card_type != SD_CARD_MMC && sd->card_type != SD_CARD_SD) {
		sd->read_timeout = khz * 110;
		sd->write_timeout = khz * 510;
		return;
	}
	taac = (sd->csd[0] >> 16) & 0xFF;
	nsac = (sd->csd[0] >> 8) & 0xFF;
	r2w = (sd->csd[3] >> 26) & 7;
	// The access time is taken a hundredfold and capped at 100 ms, then rounded up to whole ms and
	// turned into cycles. At 400 kHz with a 1.5 ms TAAC and NSAC 0, read = 100 * 400 = 40000
	// cycles.
	access = min_t(u64, sd_taac_ns(taac) * 100, 100000000);
	read = DIV_ROUND_UP(access, 1000000) * khz + nsac * 100;
	sd->read_timeout = (u32)read;
	// The write time-out is the read time-out shifted by the read-to-write factor, at most 5, and
	// capped at 250 ms of cycles.
	sd->write_timeout =
		(u32)min_t(u64, read << min_t(u8, r2w, 5), (u64)khz * 250);
}

void sd_set_clock(u8 divider)
{
	// Keeps every other clock bit, replaces only the divider and sets the clock on. The time-outs
	// then follow the clock actually programmed.
	u32 clock = sd_read(SDM_REG_CLOCK) & ~SDM_CLK_DIVIDER_MASK;

	sd_write(SDM_REG_CLOCK, clock | divider | SDM_CLK_ON);
	sd_compute_timeouts(sd_clock_khz());
}

void sd_receive_drain(void)
{
	int i;

	// Discards at most 4096 words, so the loop ends even if the receive FIFO never reports empty.
	for (i = 0; i < SD_FIFO_DRAIN_MAX_WORDS; i++) {
		if (!(sd_read(SDM_REG_STATUS) & SDM_ST_RX_NOT_EMPTY))
			return;
		sd_read(SDM_REG_FIFO);
	}
}

void sd_transmit_flush(void)
{
	int i;

	for (i = 0; i < SD_FLUSH_MAX_PASSES; i++) {
		if (!(sd_read(SDM_REG_STATUS) & SDM_ST_TX_NOT_EMPTY))
			return;
		// Each pass asks the controller for a 4-byte flush and waits for it. The wait's result is
		// ignored; the next pass rechecks the FIFO instead.
		sd_write(SDM_REG_DATA_LENGTH, 4);
		sd_write(SDM_REG_DATA_CONTROL, SDM_DATA_TX_FLUSH);
		wait_for_bit(SDM_REG_STATUS, SDM_ST_TX_FLUSH_BUSY, 0,
			     SD_FLUSH_WAIT_MS);
	}
}

void sd_data_stop(void)
{
	sd_write(SDM_REG_DATA_CONTROL, SDM_DATA_STOP);
	// The wait's result is ignored, so a phase that stays busy still returns here after about a
	// second.
	wait_for_bit(SDM_REG_STATUS, SDM_ST_DATA_BUSY, 0, SD_DATA_STOP_WAIT_MS);
}

/* The data-end event is outside the 0x7FF group; left set, an old one would
 * end the next data phase at once. */
void sd_data_prepare(void)
{
	sd_data_stop();
	sd_write(SDM_REG_INT_CLEAR, SDM_INT_CLEAR_ALL | SDM_ST_DATA_END);
}

void sd_update_int_enable(u32 and_mask, u32 or_mask)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	unsigned long flags;

	// The enables are changed by the interrupt work and by process context, so the read and the
	// write must not interleave.
	spin_lock_irqsave(&sd->enable_lock, flags);
	sd_write(SDM_REG_INT_ENABLE,
		 (sd_read(SDM_REG_INT_ENABLE) & and_mask) | or_mask);
	spin_unlock_irqrestore(&sd->enable_lock, flags);
}

void sd_tx_enable(void)
{
	// The enable helpers only OR bits in or AND bits out; other enables stay as they were.
	sd_update_int_enable(~0u, SDM_INT_TX);
}

void sd_tx_disable(void)
{
	sd_update_int_enable(SDM_INT_TX_OFF, 0);
}

void sd_rx_enable(void)
{
	sd_update_int_enable(~0u, SDM_INT_RX);
}

void sd_rx_disable(void)
{
	sd_update_int_enable(SDM_INT_RX_OFF, 0);
}

u32 sd_cmd_status(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	unsigned long flags;
	u32 status;

	// The interrupt work ORs events into cmd_status under the same lock.
	spin_lock_irqsave(&sd->cmd_lock, flags);
	status = sd->cmd_status;
	spin_unlock_irqrestore(&sd->cmd_lock, flags);
	return status;
}

static u32 sd_link_read(void *ctx, u16 reg)
{
	return sd_read(reg);
}

static void sd_link_write(void *ctx, u16 reg, u32 value)
{
	sd_write(reg, value);
}

static u64 sd_link_now_ms(void *ctx)
{
	// Multiplies before dividing, in 64 bits, so sub-second ticks are kept.
	return (u64)jiffies * 1000 / HZ;
}

static void sd_link_pause(void *ctx)
{
	yield();
}

static void sd_link_clear_events(void *ctx, u32 ack)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	unsigned long flags;

	// The events are acknowledged and the gathered status emptied inside one locked region. An
	// event the handler records afterwards then belongs to the new command.
	spin_lock_irqsave(&sd->cmd_lock, flags);
	sd_write(SDM_REG_INT_CLEAR, ack);
	sd->cmd_status = 0;
	spin_unlock_irqrestore(&sd->cmd_lock, flags);
}

static u32 sd_link_wait_events(void *ctx)
{
	// Waits at most HZ (one second) for a command-end bit. The status is returned whether the wait
	// ended by event, time-out or signal; the caller judges from the bits.
	wait_event_interruptible_timeout(tvrl_sd_completion,
					 sd_cmd_status() & SDM_ST_CMD_END, HZ);
	return sd_cmd_status();
}

static void sd_link_store_fence(void *ctx)
{
	wmb();
}

/* The module also takes a CMD6 response whatever index it echoes. */
static const struct sd_cmd_link sd_cmd_link = {
	.read = sd_link_read,
	.write = sd_link_write,
	.now_ms = sd_link_now_ms,
	.pause = sd_link_pause,
	.clear_events = sd_link_clear_events,
	.wait_events = sd_link_wait_events,
	.store_fence = sd_link_store_fence,
	.unechoed = SD_CMD_UNECHOED_OCR | SD_CMD_BIT(SD_CMD_SWITCH_FUNC),
};

int sd_send_cmd(u8 index, u32 arg, int kind)
{
	return sd_cmd_issue(&sd_cmd_link, NULL, index, arg, kind);
}

int sd_get_cmd_resp(u8 index, int kind, u32 *resp)
{
	return sd_cmd_response(&sd_cmd_link, NULL, index, kind, resp);
}

static int sd_reset_and_start(void)
{
	// Stops the clock and the controller and writes every enable, command and data control to
	// zero. It then acknowledges all events before starting again, so nothing left over fires.
	sd_write(SDM_REG_CLOCK, 0);
	if (sd_read(SDM_REG_CONTROL) & SDM_CTL_START)
		sd_write(SDM_REG_CONTROL, 0);
	msleep(1);
	sd_write(SDM_REG_INT_ENABLE, 0);
	sd_write(SDM_REG_COMMAND, 0);
	sd_write(SDM_REG_DATA_CONTROL, 0);
	sd_write(SDM_REG_INT_CLEAR, SDM_INT_CLEAR_ALL);
	sd_write(SDM_REG_CONTROL, SDM_CTL_START);
	// START must read back set within about a second, or start-up fails with -EIO.
	if (wait_for_bit(SDM_REG_CONTROL, SDM_CTL_START, SDM_CTL_START,
			 SD_START_WAIT_MS))
		return -EIO;
	sd_set_clock(SD_IDENT_CLOCK_DIVIDER);
	sd_write(SDM_REG_CONTROL, sd_read(SDM_REG_CONTROL) | SDM_CTL_ENABLE);
	// Leftover FIFO data is removed before the start-up enables are written last.
	sd_transmit_flush();
	sd_receive_drain();
	sd_write(SDM_REG_INT_ENABLE, SDM_INT_STARTUP);
	return 0;
}

static void sd_set_limits(u32 segments, u32 sectors)
{
	tvrl_sd_max_segments = segments;
	tvrl_sd_max_sectors = sectors;
}

/* Direct memory access and high speed, as the FPGA revision and the parameters
 * allow. */
static int sd_choose_transfer_modes(struct pci_dev *pdev)
{
	u16 revision = tvrl_pci_ctrl_read(FPGA_REG_REVISION);

	// Older revisions force both module parameters on, whatever they were set to, and use the PIO
	// limits.
	if (revision < FPGA_REV_MEM_WINDOW) {
		pr_info("tvrl_tpm: Device FPGA revision (0x%04X) doesn't "
			"support DMA. SD DMA disabled.\n",
			revision);
		pr_info("tvrl_tpm: High-speed SD-card (SDR25 mode) transfer "
			"not supported by current FPGA revision (0x%04X).\n",
			revision);
		no_dma = true;
		no_sd_hs = true;
		sd_set_limits(128, 127);
		return 0;
	}
	if (no_dma) {
		pr_info("tvrl_tpm: SD DMA transfer support disabled with "
			"module parameter.\n");
		sd_set_limits(128, 127);
	} else {
		pci_set_master(pdev);
		// Bus mastering is enabled before the 32-bit mask is asked for; the result of setting the
		// consistent mask is not checked.
		if (pci_set_dma_mask(pdev, DMA_BIT_MASK(32))) {
			pr_err("tvrl_tpm: No usable DMA configuration, "
			       "aborting.\n");
			return -EIO;
		}
		pci_set_consistent_dma_mask(pdev, DMA_BIT_MASK(32));
		// 32 segments match SD_DMA_MAX_SEGMENTS, the size of the sg array.
		sd_set_limits(32, 256);
	}
	if (no_sd_hs)
		pr_info("tvrl_tpm: High-speed SD-card (SDR25 mode) transfer "
			"support disabled with module parameter.\n");
	return 0;
}

int tvrl_sd_controller_init(struct pci_dev *pdev)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	int ret;

	// Clears every field, counters and callbacks included, so the locks must be initialised after
	// it. pdev is stored only once both steps succeed.
	memset(sd, 0, sizeof(*sd));
	spin_lock_init(&sd->cmd_lock);
	spin_lock_init(&sd->enable_lock);
	ret = sd_reset_and_start();
	if (ret)
		return ret;
	ret = sd_choose_transfer_modes(pdev);
	if (ret)
		return ret;
	sd->pdev = pdev;
	return 0;
}
