// SPDX-License-Identifier: GPL-2.0
/*
 * Buffer transfers: one or several blocks between the card and one
 * contiguous kernel buffer, by programmed I/O.
 */
#include <asm/barrier.h>
#include <linux/errno.h>
#include <linux/wait.h>

#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_xfer.h"
#include "tvrl_sdm_regs.h"

static struct tvrl_sd_master_dev *const sd = &tvrl_sd_master_dev;

static bool sd_card_present(void)
{
	unsigned long flags;
	bool present;

	// The status is read under the enable lock, the same lock sd_update_int_enable holds.
	spin_lock_irqsave(&sd->enable_lock, flags);
	present = sd_read(SDM_REG_STATUS) & SDM_ST_CARD_PRESENT;
	spin_unlock_irqrestore(&sd->enable_lock, flags);
	return present;
}

int sd_start_data_phase(u8 *buf, u32 len)
{
	int ret;

	if (!sd_card_present())
		return -ENODEV;
	// The status check comes after the data phase is prepared. On any failure the transfer fields
	// are left as they were.
	sd_data_prepare();
	ret = sd_check_status();
	if (ret)
		return ret;
	sd->xfer_buf = buf;
	sd->xfer_len = len;
	sd->xfer_pos = 0;
	// Done and error are cleared before the data registers are programmed, so a stale flag cannot
	// end the new wait.
	sd->xfer_done = 0;
	sd->xfer_error = 0;
	return 0;
}

void sd_program_data(u32 timeout, u32 length, u32 control)
{
	sd_write(SDM_REG_DATA_TIMEOUT, timeout);
	sd_write(SDM_REG_DATA_LENGTH, length);
	// The barrier orders the time-out and length writes before the control word that starts the
	// phase.
	wmb();
	sd_write(SDM_REG_DATA_CONTROL, control);
}

bool sd_wait_data(unsigned long ticks)
{
	long left = wait_event_interruptible_timeout(
		tvrl_sd_completion, READ_ONCE(sd->xfer_done), ticks);

	// left is 0 on time-out and negative on a signal. Both set done so later waits do not block,
	// and set error so the result is false.
	if (left <= 0) {
		sd->xfer_done = 0xFF;
		sd->xfer_error = 0xFF;
	}
	return !READ_ONCE(sd->xfer_error);
}

/* Reads: the data phase from the card, started after its command. */
static int sd_read_blocks(u8 *buf, u32 sector, u32 count, bool multiple)
{
	// A read programs the data phase and enables the receive service before its command, so the
	// FIFO is served as soon as data arrives.
	int ret = sd_start_data_phase(buf, count * 512);
	bool ok;

	if (ret)
		return ret;
	sd_program_data(sd->read_timeout, count * 512, SDM_DATA_READ_BLOCKS);
	sd_rx_enable();
	ret = multiple ? sd_send_read_multiple_block(sector, count)
		       : sd_send_read_block(sector);
	if (ret) {
		sd_rx_disable();
		sd_data_stop();
		return ret;
	}
	// The wait scales with the block count: 8 blocks allow 4 seconds.
	ok = sd_wait_data(count * SD_BLOCK_WAIT_TICKS);
	sd_rx_disable();
	// The stop command is sent for a multiple read even when the data failed. Any words still in
	// the FIFO are always drained.
	if (multiple)
		sd_send_stop();
	if (!ok)
		sd_data_stop();
	sd_receive_drain();
	return ok ? 0 : -1;
}

/* Writes: the command first, then the data phase to the card. */
static int sd_write_blocks(u8 *buf, u32 sector, u32 count, bool multiple)
{
	int ret = sd_start_data_phase(buf, count * 512);
	bool ok;

	if (ret)
		return ret;
	ret = multiple ? sd_send_write_multiple_block(sector, count)
		       : sd_send_write_block(sector);
	// A failed write command returns before any data register is touched, so there is nothing to
	// stop.
	if (ret)
		return ret;
	sd_program_data(sd->write_timeout, count * 512, SDM_DATA_WRITE_BLOCKS);
	sd_tx_enable();
	ok = sd_wait_data(count * SD_BLOCK_WAIT_TICKS);
	sd_tx_disable();
	if (multiple)
		sd_send_stop();
	if (ok)
		return 0;
	// After a failed write the data phase is stopped and the transmit FIFO pushed out, so the next
	// phase starts empty.
	sd_data_stop();
	sd_transmit_flush();
	return -1;
}

int tvrl_sd_read_block(u8 *buf, u32 sector)
{
	if (!buf)
		return -EINVAL;
	return sd_read_blocks(buf, sector, 1, false);
}

int tvrl_sd_write_block(u8 *buf, u32 sector)
{
	if (!buf)
		return -EINVAL;
	return sd_write_blocks(buf, sector, 1, false);
}

int tvrl_sd_read_multiple_block(u8 *buf, u32 sector, u32 count)
{
	if (!buf || count > tvrl_sd_max_sectors)
		return -EINVAL;
	// A zero count touches neither the card nor the controller.
	if (!count)
		return 0;
	return sd_read_blocks(buf, sector, count, true);
}

int tvrl_sd_write_multiple_block(u8 *buf, u32 sector, u32 count)
{
	// A NULL buffer gives -ENOMEM here, not -EINVAL as for the read.
	if (!buf)
		return -ENOMEM;
	if (count > tvrl_sd_max_sectors)
		return -EINVAL;
	if (!count)
		return 0;
	return sd_write_blocks(buf, sector, count, true);
}
