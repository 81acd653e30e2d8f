/*
 * Frames data for the card's FIFO link and reads its replies. A payload goes out as chunks: a
 * header word, at most LPC_FRAME_MAX_WORDS little-endian 16-bit words, then a CRC-16 of those
 * words. Replies come back in the same shape. A status reply is one frame read with the
 * non-blocking FIFO read, while a data stream is a chain of chunks read with the blocking read
 * into the caller's buffer, under overrun, underrun, time and length limits. All FIFO, doorbell
 * and log access goes through the struct lpc_link callbacks.
 */
#include "tvrl_framing.h"

#include "tvrl_crc.h"
#include "tvrl_regs.h"

uint16_t lpc_chunk_header(size_t words, size_t first)
{
	/* Only the chunk that holds every remaining word carries LPC_FRAME_LAST; when rest equals
	   LPC_FRAME_MAX_WORDS it is still the last one. */
	size_t rest = words - first;

	if (rest > LPC_FRAME_MAX_WORDS)
		return LPC_FRAME_MAX_WORDS;
	return (uint16_t)(rest | LPC_FRAME_LAST);
}

uint16_t lpc_buffer_word(const void *buf, size_t len, size_t index)
{
	const uint8_t *bytes = buf;
	/* An odd len leaves the last word's high byte 0: len 3 with index 1 gives bytes[2] alone. */
	size_t low = 2 * index;
	uint16_t word = bytes[low];

	if (low + 1 < len)
		word |= (uint16_t)(bytes[low + 1] << 8);
	return word;
}

uint16_t lpc_crc_word(uint16_t crc, uint16_t word)
{
	/* Low byte first, so the CRC equals one taken over the buffer's bytes in order. */
	const uint8_t bytes[2] = {(uint8_t)(word & 0xFF), (uint8_t)(word >> 8)};

	return tvrl_crc16(crc, bytes, sizeof(bytes));
}

static size_t send_chunk(const struct lpc_link *link, const void *buf,
			 size_t len, size_t first)
{
	uint16_t header = lpc_chunk_header(lpc_word_count(len), first);
	size_t count = header & LPC_FRAME_COUNT_MASK;
	uint16_t crc = 0;
	size_t i;

	/* The CRC covers only the payload words, not the header. */
	link->write_fifo(link->ctx, header);
	for (i = first; i < first + count; i++) {
		uint16_t word = lpc_buffer_word(buf, len, i);

		link->write_fifo(link->ctx, word);
		crc = lpc_crc_word(crc, word);
	}
	link->write_fifo(link->ctx, crc);
	return count;
}

int lpc_send(const struct lpc_link *link, int doorbell, const void *buf,
	     size_t len)
{
	size_t words = lpc_word_count(len);
	size_t first = 0;

	/* An empty buffer sends no chunk and returns 0. Each chunk first waits for room, and the
	   doorbell, when asked for, rings after every chunk. */
	while (first < words) {
		if (link->wait_tx_ready(link->ctx)) {
			link->log(link->ctx, LPC_LOG_TX_TIMEOUT, 0, 0);
			return -1;
		}
		first += send_chunk(link, buf, len, first);
		if (doorbell)
			link->write_ctl(link->ctx, FPGA_CTL_DOORBELL);
	}
	return 0;
}

int lpc_read_status_frame(const struct lpc_link *link,
			  uint16_t frame[LPC_FRAME_MAX_WORDS])
{
	uint16_t header;

	if (link->read_fifo_nb(link->ctx, &header)) {
		link->log(link->ctx, LPC_LOG_STATUS_HEADER_TIMEOUT, 0, 0);
		return -1;
	}
	return lpc_read_status_words(link, header, frame);
}

int lpc_read_status_words(const struct lpc_link *link, uint16_t header,
			  uint16_t frame[LPC_FRAME_MAX_WORDS])
{
	size_t count = header & LPC_FRAME_COUNT_MASK;
	uint16_t crc = 0;
	uint16_t received;
	size_t i;

	/* A larger count is read as a full frame. The CRC is checked before an empty frame is refused,
	   so a bad CRC gives -4 even for count 0. */
	if (count > LPC_FRAME_MAX_WORDS)
		count = LPC_FRAME_MAX_WORDS;
	for (i = 0; i < count; i++) {
		if (link->read_fifo_nb(link->ctx, &frame[i])) {
			link->log(link->ctx, LPC_LOG_STATUS_DATA_TIMEOUT, 0, 0);
			return -1;
		}
		crc = lpc_crc_word(crc, frame[i]);
	}
	if (link->read_fifo_nb(link->ctx, &received)) {
		link->log(link->ctx, LPC_LOG_STATUS_CRC_TIMEOUT, 0, 0);
		return -1;
	}
	if (received != crc) {
		link->log(link->ctx, LPC_LOG_STATUS_CRC_MISMATCH, crc,
			  received);
		return -4;
	}
	if (count == 0) {
		link->log(link->ctx, LPC_LOG_STATUS_EMPTY, 0, 0);
		return -1;
	}
	return (int)count;
}

/* Where a data stream stands: the caller's buffer, the bytes stored in it
 * and the overrun mark.
 */
struct stream_sink {
	uint8_t *buf;
	size_t len;
	size_t stored;
	int overrun;
	size_t words; /* read in all, stored or not */
};

static void store_word(const struct lpc_link *link, struct stream_sink *sink,
		       uint16_t word)
{
	/* Once the buffer is full, further words are still CRC-checked and counted by the caller but
	   dropped, and the overrun is logged only once. */
	if (sink->stored == sink->len) {
		if (!sink->overrun) {
			link->log(link->ctx, LPC_LOG_DATA_OVERRUN, 0, 0);
			sink->overrun = -2;
		}
		return;
	}
	sink->buf[sink->stored++] = (uint8_t)(word & 0xFF);
	/* With an odd len, only the low byte of the last stored word is kept. */
	if (sink->stored < sink->len)
		sink->buf[sink->stored++] = (uint8_t)(word >> 8);
}

static int underrun(const struct lpc_link *link, const struct stream_sink *sink)
{
	if (sink->stored >= sink->len)
		return 0;
	link->log(link->ctx, LPC_LOG_DATA_UNDERRUN, 0, 0);
	return -3;
}

/* One chunk of a data stream: 1 when more chunks follow, else the stream's
 * result.
 */
static int read_stream_chunk(const struct lpc_link *link,
			     struct stream_sink *sink)
{
	uint16_t header, word, received, crc = 0;
	size_t i;

	/* A header time-out returns -1 without a log entry. */
	if (link->read_fifo(link->ctx, &header))
		return -1;
	for (i = 0; i < (header & LPC_FRAME_COUNT_MASK); i++) {
		if (link->read_fifo(link->ctx, &word)) {
			link->log(link->ctx, LPC_LOG_DATA_TIMEOUT, 0, 0);
			return -1;
		}
		crc = lpc_crc_word(crc, word);
		store_word(link, sink, word);
		sink->words++;
	}
	if (link->read_fifo(link->ctx, &received)) {
		link->log(link->ctx, LPC_LOG_DATA_CRC_TIMEOUT, 0, 0);
		return -1;
	}
	if (received != crc) {
		link->log(link->ctx, LPC_LOG_DATA_CRC_MISMATCH, crc, received);
		/* A short buffer outranks the CRC error: -3 rather than -4. */
		return underrun(link, sink) ? -3 : -4;
	}
	if (!(header & LPC_FRAME_LAST))
		return 1;
	/* On the last chunk the result is -3 if fewer than len bytes arrived, else -2 after an
	   overrun, else 0. */
	return underrun(link, sink) ? -3 : sink->overrun;
}

/* 0 while the stream may go on with another chunk, else -1 (logged). */
static int stream_within_limits(const struct lpc_link *link,
				const struct stream_sink *sink)
{
	if (link->stream_expired(link->ctx)) {
		link->log(link->ctx, LPC_LOG_STREAM_TIMEOUT, 0, 0);
		return -1;
	}
	if (sink->words > LPC_DRAIN_MAX_WORDS) {
		link->log(link->ctx, LPC_LOG_STREAM_TOO_LONG, 0, 0);
		return -1;
	}
	return 0;
}

int lpc_read_data_stream(const struct lpc_link *link, void *buf, size_t len,
			 size_t *stored)
{
	struct stream_sink sink = {buf, len, 0, 0, 0};
	int result;

	/* The limits are checked before every chunk, the first included; *stored is set whatever the
	   result. */
	do {
		result = stream_within_limits(link, &sink);
		if (!result)
			result = read_stream_chunk(link, &sink);
	} while (result == 1);
	*stored = sink.stored;
	return result;
}

int lpc_drain_rx(const struct lpc_link *link)
{
	uint16_t word;
	size_t count;

	/* Reads up to LPC_DRAIN_MAX_WORDS + 1 words; the first failing read is taken as an empty FIFO. */
	for (count = 0; count <= LPC_DRAIN_MAX_WORDS; count++) {
		if (link->read_fifo_nb(link->ctx, &word))
			return 0;
	}
	link->log(link->ctx, LPC_LOG_FLUSH_FAILED, 0, 0);
	return -1;
}
