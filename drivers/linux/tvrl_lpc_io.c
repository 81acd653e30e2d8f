#include "tvrl_lpc_io.h"

#include <linux/errno.h>
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/sched.h>
#include <linux/string.h>

#include "tvrl_crc.h"
#include "tvrl_fpga_io.h"
#include "tvrl_framing.h"
#include "tvrl_regs.h"

DEFINE_SEMAPHORE(lpc_io_mutex);
unsigned long timeout_time_ms;

/* Deadline of the data stream under way, and of the final status after an
 * intermediate one; held to the status-frame limit so that a card cannot
 * keep the channel with an endless exchange.
 */
static unsigned long exchange_deadline;

static void set_deadline(unsigned long *deadline, unsigned int ms)
{
	*deadline = jiffies + msecs_to_jiffies(ms);
}

static int passed(unsigned long deadline)
{
	return time_after(jiffies, deadline);
}

/* The status register as the channel last read it, kept for as long as the
 * channel has neither touched the card nor given up the processor since: a
 * second read at that moment could only say the same, so one read answers
 * every question asked of it then (the receive FIFO empty, the transmit FIFO
 * ready, a status frame waiting). Forgotten at each transaction's start.
 */
static u16 status_seen;
static int status_current;

static u16 fpga_status(void)
{
	if (!status_current) {
		status_seen = tvrl_pci_ctrl_read(FPGA_REG_STATUS);
		status_current = 1;
	}
	return status_seen;
}

static void ctrl_write(u16 reg, u16 value)
{
	status_current = 0;
	tvrl_pci_ctrl_write(reg, value);
}

static void poll_pause(void)
{
	status_current = 0;
	schedule();
}

/* Polls until the status has bit set, or -1 after ms. */
static int wait_status_set(u16 bit, unsigned int ms)
{
	set_deadline(&timeout_time_ms, ms);
	while (!(fpga_status() & bit)) {
		if (passed(timeout_time_ms))
			return -1;
		poll_pause();
	}
	return 0;
}

u16 CRC16(u16 crc, const u8 *buf, size_t len)
{
	return tvrl_crc16(crc, buf, len);
}

int read_from_fifo_nb(u16 *word)
{
	if (fpga_status() & FPGA_ST_RX_EMPTY)
		return -1;
	status_current = 0;
	*word = tvrl_pci_ctrl_read(FPGA_REG_FIFO);
	return 0;
}

int read_from_fifo(u16 *word)
{
	set_deadline(&timeout_time_ms, LPC_WORD_TIMEOUT_MS);
	while (read_from_fifo_nb(word)) {
		if (passed(timeout_time_ms))
			return -1;
		poll_pause();
	}
	return 0;
}

static int link_wait_tx_ready(void *ctx)
{
	(void)ctx;
	return wait_status_set(FPGA_ST_TX_READY, LPC_TX_TIMEOUT_MS);
}

static void link_write_fifo(void *ctx, u16 word)
{
	(void)ctx;
	ctrl_write(FPGA_REG_FIFO, word);
}

static void link_write_ctl(void *ctx, u16 ctl)
{
	(void)ctx;
	ctrl_write(FPGA_REG_STATUS, ctl);
}

static int link_read_fifo_nb(void *ctx, u16 *word)
{
	(void)ctx;
	return read_from_fifo_nb(word);
}

static int link_read_fifo(void *ctx, u16 *word)
{
	(void)ctx;
	return read_from_fifo(word);
}

static int link_stream_expired(void *ctx)
{
	(void)ctx;
	return passed(exchange_deadline);
}

static void link_log(void *ctx, const char *fmt, unsigned int a, unsigned int b)
{
	char line[128];

	(void)ctx;
	snprintf(line, sizeof(line), fmt, a, b);
	printk(KERN_WARNING "tvrl_tpm: %s\n", line);
}

static const struct lpc_link lpc_link = {
	.wait_tx_ready = link_wait_tx_ready,
	.write_fifo = link_write_fifo,
	.write_ctl = link_write_ctl,
	.read_fifo_nb = link_read_fifo_nb,
	.read_fifo = link_read_fifo,
	.stream_expired = link_stream_expired,
	.log = link_log,
};

int flush_fifos(void)
{
	int jammed;

	status_current = 0;
	jammed = lpc_drain_rx(&lpc_link);
	/* A reset also ends whatever kept the receive FIFO full, so the next
	 * transaction finds the channel clear.
	 */
	if (jammed || !(fpga_status() & FPGA_ST_TX_READY))
		ctrl_write(FPGA_REG_STATUS, FPGA_CTL_FIFO_RESET);
	return jammed;
}

int transfer_to_lpc(int doorbell, const void *buf, size_t len)
{
	return lpc_send(&lpc_link, doorbell, buf, len);
}

int retrieve_status_from_lpc(u16 *frame)
{
	return lpc_read_status_frame(&lpc_link, frame);
}

/* Flushes, acknowledges a status frame left by an abandoned transaction at
 * stale_ack_reg, and sends the command with doorbells.
 */
static int start_transaction(u16 cmd, const void *params, size_t params_len,
			     u16 stale_ack_reg)
{
	u8 command[LPC_CMD_MAX_BYTES];
	size_t len = min_t(size_t, params_len, LPC_MAX_PARAMS);

	if (flush_fifos())
		return -1;
	if (fpga_status() & FPGA_ST_REPLY_READY)
		ctrl_write(stale_ack_reg, FPGA_CTL_REPLY_ACK);
	command[0] = cmd & 0xFF;
	command[1] = cmd >> 8;
	if (params && len)
		memcpy(command + 2, params, len);
	else
		len = 0;
	return transfer_to_lpc(1, command, 2 + len);
}

/* Waits for one status frame, reads and acknowledges it and hands its
 * status word on. 0 with the frame's word count in *words, -1 or -4.
 */
static int next_status(u16 *frame, u16 *status, int *words)
{
	if (wait_status_set(FPGA_ST_REPLY_READY, LPC_STATUS_TIMEOUT_MS))
		return -1;
	*words = retrieve_status_from_lpc(frame);
	ctrl_write(FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK);
	if (*words < 0)
		return *words;
	if (status)
		*status = frame[0];
	return 0;
}

/* next_status, then, while a hook takes intermediate statuses, the statuses
 * that follow, until a final one. The final status must come within the
 * status-frame limit of the first intermediate one. Returns 0, a failure or
 * the hook's result.
 */
static int final_status(u16 *frame, u16 *status, int *words,
			tvrl_status_hook hook)
{
	int result = next_status(frame, status, words);
	int first = 1;

	while (!result && hook && lpc_status_is_intermediate(frame[0])) {
		result = hook(frame, *words);
		if (result)
			return result;
		if (first)
			set_deadline(&exchange_deadline, LPC_STATUS_TIMEOUT_MS);
		else if (passed(exchange_deadline)) {
			link_log(NULL, LPC_LOG_NO_FINAL_STATUS, 0, 0);
			return -1;
		}
		first = 0;
		result = next_status(frame, status, words);
	}
	return result;
}

/* Sends the command and takes its first status frame. */
static int command_status(u16 cmd, const void *params, size_t params_len,
			  u16 stale_ack_reg, u16 *frame, u16 *status,
			  int *words)
{
	int result = start_transaction(cmd, params, params_len, stale_ack_reg);

	return result ? result : next_status(frame, status, words);
}

static void copy_reply(const u16 *frame, int words, void *reply,
		       size_t *reply_len)
{
	size_t available = 2 * (size_t)(words - 1);
	u8 *out = reply;
	size_t i;

	if (!reply_len)
		return;
	if (!reply || !available) {
		*reply_len = 0;
		return;
	}
	*reply_len = min(available, *reply_len);
	for (i = 0; i < *reply_len; i++)
		out[i] = (u8)(frame[1 + i / 2] >> (8 * (i % 2)));
}

int tvrl_process_device_short_command(u16 cmd, const void *params,
				      size_t params_len, u16 *status,
				      void *reply, size_t *reply_len,
				      tvrl_status_hook hook)
{
	u16 frame[LPC_FRAME_MAX_WORDS];
	int result, words;

	if (down_interruptible(&lpc_io_mutex))
		return -EIO;
	result = start_transaction(cmd, params, params_len, FPGA_REG_28);
	if (!result)
		result = final_status(frame, status, &words, hook);
	if (!result)
		copy_reply(frame, words, reply, reply_len);
	up(&lpc_io_mutex);
	return result;
}

static int receive_stream(void *data, size_t data_len)
{
	size_t stored;

	set_deadline(&exchange_deadline, LPC_STREAM_TIMEOUT_MS);
	return lpc_read_data_stream(&lpc_link, data, data_len, &stored);
}

int tvrl_process_device_read_command(u16 cmd, const void *params,
				     size_t params_len, u16 *status, void *data,
				     size_t data_len)
{
	u16 frame[LPC_FRAME_MAX_WORDS];
	int result, words;

	if (down_interruptible(&lpc_io_mutex))
		return -EIO;
	result = command_status(cmd, params, params_len, FPGA_REG_STATUS, frame,
				status, &words);
	if (!result && frame[0] == LPC_STATUS_OK && data)
		result = receive_stream(data, data_len);
	up(&lpc_io_mutex);
	return result;
}

int tvrl_process_device_write_command(u16 cmd, const void *params,
				      size_t params_len, u16 *status,
				      const void *data, size_t data_len,
				      tvrl_status_hook hook)
{
	u16 frame[LPC_FRAME_MAX_WORDS];
	int result, words;

	if (down_interruptible(&lpc_io_mutex))
		return -EIO;
	result = command_status(cmd, params, params_len, FPGA_REG_28, frame,
				status, &words);
	if (!result && frame[0] == LPC_STATUS_OK && data && data_len) {
		result = transfer_to_lpc(0, data, data_len);
		if (!result)
			result = final_status(frame, status, &words, hook);
	}
	up(&lpc_io_mutex);
	return result;
}
