#include "win_sd_master.h"

#include "tvrl_sdm_regs.h"

#define WIN_SD_START_POLLS 1001
#define WIN_SD_FIFO_WORDS 4096		/* more than the FIFO holds */
#define WIN_SD_POLL_INTERVAL (-10000LL) /* 1 ms in 100-ns units */

void win_sd_pause(void)
{
	LARGE_INTEGER interval;

	interval.QuadPart = WIN_SD_POLL_INTERVAL;
	KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

int win_sd_wait(struct win_fdo_extension *ext, USHORT reg, ULONG mask,
		ULONG value, int polls)
{
	while ((win_sd_read(ext, reg) & mask) != value) {
		if (polls-- <= 0)
			return -1;
		win_sd_pause();
	}
	return 0;
}

/* The controller's own loops have no end; these give up on a controller that
 * does not move. */
int win_sd_flush_fifos(struct win_fdo_extension *ext)
{
	int words = 0;

	while (win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_TX_NOT_EMPTY) {
		win_sd_write(ext, SDM_REG_DATA_LENGTH, 4);
		win_sd_write(ext, SDM_REG_DATA_CONTROL, SDM_DATA_TX_FLUSH);
		if (win_sd_wait(ext, SDM_REG_STATUS, SDM_ST_TX_FLUSH_BUSY, 0,
				WIN_SD_FLUSH_POLLS))
			return -1;
		if (++words > WIN_SD_FIFO_WORDS)
			return -1;
	}
	for (words = 0; win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_RX_NOT_EMPTY;
	     words++) {
		if (words >= WIN_SD_FIFO_WORDS)
			return -1;
		win_sd_read(ext, SDM_REG_FIFO);
	}
	return 0;
}

int win_sd_controller_init(struct win_fdo_extension *ext)
{
	ULONG clock;

	win_sd_write(ext, SDM_REG_CLOCK, 0);
	if (win_sd_read(ext, SDM_REG_CONTROL) & SDM_CTL_START)
		win_sd_write(ext, SDM_REG_CONTROL, 0);
	win_sd_pause();
	win_sd_write(ext, SDM_REG_INT_ENABLE, 0);
	win_sd_write(ext, SDM_REG_COMMAND, 0);
	win_sd_write(ext, SDM_REG_DATA_CONTROL, SDM_DATA_STOP);
	win_sd_write(ext, SDM_REG_INT_CLEAR, SDM_INT_CLEAR_ALL);
	win_sd_write(ext, SDM_REG_CONTROL, SDM_CTL_START);
	if (win_sd_wait(ext, SDM_REG_CONTROL, SDM_CTL_START, SDM_CTL_START,
			WIN_SD_START_POLLS - 1))
		return -1;
	clock = win_sd_read(ext, SDM_REG_CLOCK) & ~SDM_CLK_DIVIDER_MASK;
	win_sd_write(ext, SDM_REG_CLOCK,
		     clock | WIN_SD_DIVIDER_IDENT | SDM_CLK_ON);
	win_sd_write(ext, SDM_REG_CONTROL,
		     win_sd_read(ext, SDM_REG_CONTROL) | SDM_CTL_ENABLE);
	if (win_sd_flush_fifos(ext))
		return -1;
	win_sd_write(ext, SDM_REG_INT_ENABLE, SDM_INT_STARTUP);
	return 0;
}

/* Read-modify-write of the interrupt enables under the enable lock. */
static void win_sd_update_enable(struct win_fdo_extension *ext, ULONG and_mask,
				 ULONG or_mask)
{
	KIRQL old;

	KeAcquireSpinLock(&ext->sd_enable_lock, &old);
	win_sd_write(ext, SDM_REG_INT_ENABLE,
		     (win_sd_read(ext, SDM_REG_INT_ENABLE) & and_mask) |
			     or_mask);
	KeReleaseSpinLock(&ext->sd_enable_lock, old);
}

void win_sd_tx_enable(struct win_fdo_extension *ext)
{
	win_sd_update_enable(ext, ~0u, SDM_INT_TX);
}

void win_sd_tx_disable(struct win_fdo_extension *ext)
{
	win_sd_update_enable(ext, SDM_INT_TX_OFF, 0);
}

void win_sd_rx_enable(struct win_fdo_extension *ext)
{
	win_sd_update_enable(ext, ~0u, SDM_INT_RX_256);
}

void win_sd_rx_disable(struct win_fdo_extension *ext)
{
	win_sd_update_enable(ext, SDM_INT_RX_256_OFF, 0);
}

static void win_sd_finish_transfer(struct win_fdo_extension *ext, UCHAR error)
{
	ext->transfer.done = 1;
	if (error)
		ext->transfer.error = 1;
	KeSetEvent(&ext->sd_event, IO_NO_INCREMENT, FALSE);
}

/* Exactly one of the two card-change enables is on; each change swaps them. */
static void win_sd_watch_for(struct win_fdo_extension *ext, ULONG change)
{
	win_sd_update_enable(ext, ~(ULONG)SDM_ST_CARD_CHANGE, change);
}

/* The card-change bits are levels: an enable left on the state the slot is in
 * raises the line again at once. An insertion that cannot be taken now (the
 * old card's disk still exists, or its change is still being handled) turns
 * the watch to the removal all the same, and that removal back to insertion. */
void win_sd_card_change_isr(ULONG st, struct win_fdo_extension *ext)
{
	if ((st & SDM_ST_CARD_ABSENT) && !ext->card_present)
		win_sd_watch_for(ext, SDM_ST_CARD_PRESENT);
	if ((st & SDM_ST_CARD_PRESENT) && !ext->card_present) {
		if (ext->child || ext->card_detect_busy) {
			win_sd_watch_for(ext, SDM_ST_CARD_ABSENT);
			return;
		}
		ext->card_detect_busy = TRUE;
		win_sd_watch_for(ext, SDM_ST_CARD_ABSENT);
		ext->card_present = TRUE;
		KeSetEvent(&ext->detect_event, IO_NO_INCREMENT, FALSE);
	}
	if ((st & SDM_ST_CARD_ABSENT) && ext->card_present &&
	    !ext->card_detect_busy) {
		ext->card_detect_busy = TRUE;
		win_sd_watch_for(ext, SDM_ST_CARD_PRESENT);
		ext->card_present = FALSE;
		/* A transfer to the card that went fails now, not at its
		 * time-out. */
		win_sd_finish_transfer(ext, 1);
		KeSetEvent(&ext->detect_event, IO_NO_INCREMENT, FALSE);
	}
}

void win_sd_fifo_isr(struct win_fdo_extension *ext)
{
	struct win_sd_transfer *t = &ext->transfer;
	PULONG fifo = (PULONG)(ext->sd_base + SDM_REG_FIFO);

	if (!t->buffer)
		return;
	if (win_sd_read(ext, SDM_REG_DATA_CONTROL) & SDM_DATA_CARD_TO_HOST) {
		while ((win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_RX_256) &&
		       t->position < t->length) {
			READ_PORT_BUFFER_ULONG(
				fifo, (PULONG)(t->buffer + t->position), 64);
			t->position += 256;
		}
		return;
	}
	while ((win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_TX_512) &&
	       t->position < t->length) {
		WRITE_PORT_BUFFER_ULONG(fifo, (PULONG)(t->buffer + t->position),
					128);
		t->position += 512;
	}
}

/* Acknowledges each bit of bits that status has, one write per bit, in order.
 */
static void win_sd_ack_each(struct win_fdo_extension *ext, ULONG status,
			    const ULONG *bits, int count)
{
	int i;

	for (i = 0; i < count; i++)
		if (status & bits[i])
			win_sd_write(ext, SDM_REG_INT_CLEAR, bits[i]);
}

void win_sd_data_error_isr(ULONG st, struct win_fdo_extension *ext)
{
	static const ULONG errors[] = {0x2, 0x8, 0x10, 0x20, 0x200};

	win_sd_ack_each(ext, st, errors, 5);
	win_sd_tx_disable(ext);
	win_sd_rx_disable(ext);
	win_sd_finish_transfer(ext, 1);
}

static void win_sd_data_end_isr(ULONG status, struct win_fdo_extension *ext)
{
	static const ULONG ends[] = {0x100, 0x400, SDM_ST_DATA_END};

	win_sd_ack_each(ext, status | SDM_ST_DATA_END, ends, 3);
	win_sd_rx_disable(ext);
	win_sd_tx_disable(ext);
	win_sd_finish_transfer(ext, 0);
}

static void win_sd_command_isr(ULONG st, ULONG status,
			       struct win_fdo_extension *ext)
{
	static const ULONG commands[] = {SDM_ST_CMD_ERROR, SDM_ST_CMD_TIMEOUT,
					 SDM_ST_CMD_DONE, SDM_ST_CMD_SENT,
					 SDM_ST_CMD_BUSY};

	win_sd_ack_each(ext, status, commands, 5);
	KeAcquireSpinLockAtDpcLevel(&ext->sd_cmd_lock);
	ext->cmd_status |= st;
	KeReleaseSpinLockFromDpcLevel(&ext->sd_cmd_lock);
	KeSetEvent(&ext->sd_event, IO_NO_INCREMENT, FALSE);
}

void win_sd_master_irq_handler(struct win_fdo_extension *ext)
{
	ULONG status = ext->isr_sd_status;
	ULONG st = win_sd_read(ext, SDM_REG_INT_ENABLE) & status;

	if (st & SDM_ST_CARD_CHANGE)
		win_sd_card_change_isr(st, ext);
	if (st & SDM_ST_FIFO)
		win_sd_fifo_isr(ext);
	if (st & SDM_ST_DATA_ERRORS)
		win_sd_data_error_isr(st, ext);
	if (st & SDM_ST_DATA_END)
		win_sd_data_end_isr(status, ext);
	if (st & SDM_ST_CMD_BITS)
		win_sd_command_isr(st, status, ext);
}
