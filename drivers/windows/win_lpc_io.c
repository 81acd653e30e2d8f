#include "win_lpc_io.h"

#include <stdio.h>
#include <string.h>

#include "tvrl_crc.h"
#include "tvrl_framing.h"
#include "tvrl_regs.h"

#define WIN_POLL_INTERVAL (-50000LL) /* 5 ms in 100-ns units, relative */
#define WIN_UNITS_PER_MS 10000ULL

/* More chunks than any reply has: a card that keeps sending past this is not
 * going to stop. */
#define WIN_STREAM_MAX_CHUNKS 1024

/* One transaction's way to the card. The status register's last value is
 * kept for as long as the channel has neither touched the card nor paused
 * since: a second read at that moment could only say the same, so one read
 * answers every question asked of it then (the receive FIFO empty, the
 * transmit FIFO ready, a status frame waiting). */
struct win_channel {
	struct win_fdo_extension *ext;
	struct lpc_link link;
	ULONGLONG stream_deadline;
	unsigned int stream_chunks;
	USHORT status;
	int status_current;
};

USHORT win_crc16(USHORT crc, const UCHAR *buf, size_t len)
{
	return tvrl_crc16(crc, buf, len);
}

ULONGLONG win_set_deadline_ms(ULONG ms)
{
	LARGE_INTEGER ticks;

	KeQueryTickCount(&ticks);
	return (ULONGLONG)ticks.QuadPart * KeQueryTimeIncrement() +
	       ms * WIN_UNITS_PER_MS;
}

BOOLEAN win_deadline_passed(ULONGLONG deadline)
{
	LARGE_INTEGER ticks;

	KeQueryTickCount(&ticks);
	return (ULONGLONG)ticks.QuadPart * KeQueryTimeIncrement() > deadline;
}

static void win_poll_pause(void)
{
	LARGE_INTEGER interval;

	interval.QuadPart = WIN_POLL_INTERVAL;
	KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

static USHORT win_channel_status(struct win_channel *ch)
{
	if (!ch->status_current) {
		ch->status = win_ctrl_read(ch->ext, FPGA_REG_STATUS);
		ch->status_current = 1;
	}
	return ch->status;
}

static void win_channel_write(struct win_channel *ch, USHORT reg, USHORT value)
{
	ch->status_current = 0;
	win_ctrl_write(ch->ext, reg, value);
}

static void win_channel_pause(struct win_channel *ch)
{
	ch->status_current = 0;
	win_poll_pause();
}

/* Polls the control block's status until one of bits is set: 0, or -1 after ms.
 */
static int win_wait_status(struct win_channel *ch, USHORT bits, ULONG ms)
{
	ULONGLONG deadline = win_set_deadline_ms(ms);

	while (!(win_channel_status(ch) & bits)) {
		if (win_deadline_passed(deadline))
			return -1;
		win_channel_pause(ch);
	}
	return 0;
}

static int win_read_fifo_nb(struct win_channel *ch, USHORT *word)
{
	if (win_channel_status(ch) & FPGA_ST_RX_EMPTY)
		return -1;
	ch->status_current = 0;
	*word = win_ctrl_read(ch->ext, FPGA_REG_FIFO);
	return 0;
}

static int win_channel_read_fifo(struct win_channel *ch, USHORT *word)
{
	ULONGLONG deadline = win_set_deadline_ms(LPC_WORD_TIMEOUT_MS);

	while (win_read_fifo_nb(ch, word)) {
		if (win_deadline_passed(deadline))
			return -1;
		win_channel_pause(ch);
	}
	return 0;
}

static int link_wait_tx_ready(void *ctx)
{
	return win_wait_status(ctx, FPGA_ST_TX_READY, LPC_TX_TIMEOUT_MS);
}

static void link_write_fifo(void *ctx, uint16_t word)
{
	win_channel_write(ctx, FPGA_REG_FIFO, word);
}

static void link_write_ctl(void *ctx, uint16_t ctl)
{
	win_channel_write(ctx, FPGA_REG_STATUS, ctl);
}

static int link_read_fifo_nb(void *ctx, uint16_t *word)
{
	return win_read_fifo_nb(ctx, word);
}

static int link_read_fifo(void *ctx, uint16_t *word)
{
	return win_channel_read_fifo(ctx, word);
}

static int link_stream_expired(void *ctx)
{
	struct win_channel *ch = ctx;

	if (++ch->stream_chunks > WIN_STREAM_MAX_CHUNKS)
		return 1;
	return win_deadline_passed(ch->stream_deadline);
}

/* The channel's lines go to the debugger as they stand, without prefix or
 * level. */
static void link_log(void *ctx, const char *fmt, unsigned int a, unsigned int b)
{
	char line[160];

	(void)ctx;
	snprintf(line, sizeof(line), fmt, a, b);
	DbgPrint("%s\n", line);
}

static void win_channel_init(struct win_channel *ch,
			     struct win_fdo_extension *ext)
{
	memset(ch, 0, sizeof(*ch));
	ch->ext = ext;
	ch->link.ctx = ch;
	ch->link.wait_tx_ready = link_wait_tx_ready;
	ch->link.write_fifo = link_write_fifo;
	ch->link.write_ctl = link_write_ctl;
	ch->link.read_fifo_nb = link_read_fifo_nb;
	ch->link.read_fifo = link_read_fifo;
	ch->link.stream_expired = link_stream_expired;
	ch->link.log = link_log;
}

int win_read_from_fifo(struct win_fdo_extension *ext, USHORT *word)
{
	struct win_channel ch;

	win_channel_init(&ch, ext);
	return win_channel_read_fifo(&ch, word);
}

/* A reset also ends whatever kept the receive FIFO full, so the next
 * transaction finds the channel clear. */
static int win_channel_flush(struct win_channel *ch)
{
	int jammed = lpc_drain_rx(&ch->link);

	if (jammed || !(win_channel_status(ch) & FPGA_ST_TX_READY))
		win_channel_write(ch, FPGA_REG_STATUS, FPGA_CTL_FIFO_RESET);
	return jammed;
}

int win_flush_fifos(struct win_fdo_extension *ext)
{
	struct win_channel ch;

	win_channel_init(&ch, ext);
	return win_channel_flush(&ch);
}

int win_transfer_to_lpc(struct win_fdo_extension *ext, int doorbell,
			const void *buf, size_t len)
{
	struct win_channel ch;

	win_channel_init(&ch, ext);
	return lpc_send(&ch.link, doorbell, buf, len);
}

int win_retrieve_status_from_lpc(struct win_fdo_extension *ext, USHORT header,
				 USHORT frame[LPC_FRAME_MAX_WORDS])
{
	struct win_channel ch;

	win_channel_init(&ch, ext);
	return lpc_read_status_words(&ch.link, header, frame);
}

static int win_channel_receive(struct win_channel *ch, void *buf, size_t len)
{
	size_t stored;
	int result;

	ch->stream_deadline = win_set_deadline_ms(LPC_STREAM_TIMEOUT_MS);
	ch->stream_chunks = 0;
	result = lpc_read_data_stream(&ch->link, buf, len, &stored);
	return result ? result : (int)stored;
}

int win_retrieve_data_from_lpc(struct win_fdo_extension *ext, void *buf,
			       size_t len)
{
	struct win_channel ch;

	win_channel_init(&ch, ext);
	return win_channel_receive(&ch, buf, len);
}

/* Flushes, and acknowledges a status frame that an abandoned transaction left
 * behind at ack_reg. */
static int win_begin_transaction(struct win_channel *ch, USHORT ack_reg)
{
	if (win_channel_flush(ch))
		return -1;
	if (win_channel_status(ch) & FPGA_ST_REPLY_READY)
		win_channel_write(ch, ack_reg, FPGA_CTL_REPLY_ACK);
	return 0;
}

static int win_send_command(struct win_channel *ch, USHORT command,
			    const void *params, size_t params_len)
{
	UCHAR buf[LPC_CMD_MAX_BYTES];

	if (!params)
		params_len = 0;
	if (params_len > LPC_MAX_PARAMS)
		params_len = LPC_MAX_PARAMS;
	buf[0] = (UCHAR)(command & 0xFF);
	buf[1] = (UCHAR)(command >> 8);
	if (params_len)
		memcpy(buf + 2, params, params_len);
	return lpc_send(&ch->link, 1, buf, 2 + params_len);
}

/* Waits for the next status frame, reads and acknowledges it and hands its
 * status word over. Returns the frame's word count (at least 1) or a failed
 * result; a frame without a status word is a failed transaction. */
static int win_await_status(struct win_channel *ch,
			    USHORT frame[LPC_FRAME_MAX_WORDS], USHORT *status)
{
	USHORT header;
	int n;

	if (win_wait_status(ch, FPGA_ST_REPLY_READY, LPC_STATUS_TIMEOUT_MS))
		return -1;
	if (win_read_fifo_nb(ch, &header)) {
		DbgPrint("%s\n", LPC_LOG_STATUS_HEADER_TIMEOUT);
		n = -1;
	} else {
		n = lpc_read_status_words(&ch->link, header, frame);
	}
	win_channel_write(ch, FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK);
	if (n == 0)
		return -1;
	if (n > 0 && status)
		*status = frame[0];
	return n;
}

static int win_command_round(struct win_channel *ch, USHORT ack_reg,
			     USHORT command, const void *params,
			     size_t params_len,
			     USHORT frame[LPC_FRAME_MAX_WORDS], USHORT *status)
{
	int result = win_begin_transaction(ch, ack_reg);

	if (!result)
		result = win_send_command(ch, command, params, params_len);
	if (!result)
		result = win_await_status(ch, frame, status);
	return result;
}

int win_process_device_short_command(struct win_fdo_extension *ext,
				     USHORT command, const void *params,
				     size_t params_len, USHORT *status,
				     void *reply, size_t *reply_len)
{
	struct win_channel ch;
	USHORT frame[LPC_FRAME_MAX_WORDS];
	size_t available, copied = 0;
	int n;

	win_channel_init(&ch, ext);
	n = win_command_round(&ch, FPGA_REG_28, command, params, params_len,
			      frame, status);
	if (n < 0)
		return n;
	available = 2 * (size_t)(n - 1);
	if (reply && reply_len) {
		copied = available < *reply_len ? available : *reply_len;
		memcpy(reply, &frame[1], copied);
	}
	if (reply_len)
		*reply_len = copied;
	return 0;
}

int win_process_device_read_command(struct win_fdo_extension *ext,
				    USHORT command, const void *params,
				    size_t params_len, USHORT *status,
				    void *data, size_t data_len)
{
	struct win_channel ch;
	USHORT frame[LPC_FRAME_MAX_WORDS];
	int n, received;

	win_channel_init(&ch, ext);
	n = win_command_round(&ch, FPGA_REG_STATUS, command, params, params_len,
			      frame, status);
	if (n < 0)
		return n;
	if (frame[0] != LPC_STATUS_OK || !data)
		return 0;
	received = win_channel_receive(&ch, data, data_len);
	return received < 0 ? received : 0;
}

int win_process_device_write_command(struct win_fdo_extension *ext,
				     USHORT command, const void *params,
				     size_t params_len, USHORT *status,
				     const void *data, size_t data_len)
{
	struct win_channel ch;
	USHORT frame[LPC_FRAME_MAX_WORDS];
	int n;

	win_channel_init(&ch, ext);
	n = win_command_round(&ch, FPGA_REG_28, command, params, params_len,
			      frame, status);
	if (n < 0)
		return n;
	if (frame[0] != LPC_STATUS_OK || !data || !data_len)
		return 0;
	if (lpc_send(&ch.link, 0, data, data_len))
		return -1;
	n = win_await_status(&ch, frame, status);
	return n < 0 ? n : 0;
}
