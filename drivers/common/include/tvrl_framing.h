/* Chunk framing of the command channel, written once for both drivers.
 *
 * A driver describes how it reaches the FIFO registers, how it waits and how
 * it logs in a struct lpc_link; the functions below do the framing, the CRC
 * checks and the overrun and underrun accounting, and log the channel's
 * lines through the link. Results follow the channel's conventions: 0 or a
 * word count on success, -1 time-out, -2 overrun, -3 underrun, -4 CRC error.
 */
#ifndef TVRL_FRAMING_H
#define TVRL_FRAMING_H

#include <stddef.h>
#include <stdint.h>

#include "tvrl_lpc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LPC_LOG_FLUSH_FAILED \
	"receive FIFO does not drain (command channel flushing)."
#define LPC_LOG_TX_TIMEOUT                                           \
	"data transfer failed - FIFO timeout (command channel data " \
	"transmitting)."
#define LPC_LOG_STATUS_HEADER_TIMEOUT \
	"header read failed - timeout (command channel status receiving)."
#define LPC_LOG_STATUS_DATA_TIMEOUT \
	"data read failed - timeout (command channel status receiving)."
#define LPC_LOG_STATUS_CRC_TIMEOUT \
	"CRC read failed - timeout (command channel status receiving)."
#define LPC_LOG_STATUS_EMPTY \
	"empty status frame (command channel status receiving)."
#define LPC_LOG_NO_FINAL_STATUS \
	"no final status in time (command channel status receiving)."
#define LPC_LOG_STATUS_CRC_MISMATCH                                         \
	"CRC mismatch - expected 0x%04X, but read 0x%04X (command channel " \
	"status receiving)."
#define LPC_LOG_DATA_TIMEOUT \
	"data read failed - timeout (command channel data receiving)."
#define LPC_LOG_DATA_CRC_TIMEOUT \
	"CRC read failed - timeout (command channel data receiving)."
#define LPC_LOG_DATA_CRC_MISMATCH                                           \
	"CRC mismatch - expected 0x%04X, but read 0x%04X (command channel " \
	"data receiving)."
#define LPC_LOG_DATA_OVERRUN \
	"data overrun detected (command channel data receiving)."
#define LPC_LOG_DATA_UNDERRUN \
	"data underrun detected (command channel data receiving)."
#define LPC_LOG_STREAM_TIMEOUT \
	"data stream did not end in time (command channel data receiving)."
#define LPC_LOG_STREAM_TOO_LONG \
	"data stream too long (command channel data receiving)."

/* More words than any status frame or data stream of the card carries: a
 * receive FIFO that yields more without end is jammed.
 */
#define LPC_DRAIN_MAX_WORDS 32768

struct lpc_link {
	void *ctx;
	/* 0 once the transmit FIFO can take a chunk, -1 after
	 * LPC_TX_TIMEOUT_MS. */
	int (*wait_tx_ready)(void *ctx);
	void (*write_fifo)(void *ctx, uint16_t word);
	/* Writes one control word to FPGA_REG_STATUS. */
	void (*write_ctl)(void *ctx, uint16_t ctl);
	/* 0 with a word, or -1 at once when the receive FIFO is empty. */
	int (*read_fifo_nb)(void *ctx, uint16_t *word);
	/* 0 with a word, or -1 when the receive FIFO stays empty for
	 * LPC_WORD_TIMEOUT_MS.
	 */
	int (*read_fifo)(void *ctx, uint16_t *word);
	/* Nonzero once the data stream under way has run for longer than
	 * LPC_STREAM_TIMEOUT_MS; asked before each chunk of a stream.
	 */
	int (*stream_expired)(void *ctx);
	/* One log line; fmt takes at most the two values. */
	void (*log)(void *ctx, const char *fmt, unsigned int a, unsigned int b);
};

/* Words that carry len bytes: the last byte of an odd length fills the low
 * half of a word whose high half is 0.
 */
static inline size_t lpc_word_count(size_t len)
{
	return (len + 1) / 2;
}

/* The header of the chunk that starts at word first of a words-long
 * transfer.
 */
uint16_t lpc_chunk_header(size_t words, size_t first);

/* Word index of a buffer, little-endian, zero-extended at an odd tail. */
uint16_t lpc_buffer_word(const void *buf, size_t len, size_t index);

/* Continues a chunk CRC over one word's two bytes, low byte first. */
uint16_t lpc_crc_word(uint16_t crc, uint16_t word);

/* Sends len bytes as chunks, ringing the doorbell after each chunk when
 * doorbell is set (commands) and never otherwise (data phases). 0 or -1.
 */
int lpc_send(const struct lpc_link *link, int doorbell, const void *buf,
	     size_t len);

/* Reads a status frame once the card has signalled it ready: its header,
 * then the words and the CRC behind it. Returns the word count (1 to
 * LPC_FRAME_MAX_WORDS), -1 or -4; words beyond the limit stay in the FIFO.
 * A frame without even the status word is a failure (-1): its word 0 would
 * still hold the command code.
 */
int lpc_read_status_frame(const struct lpc_link *link,
			  uint16_t frame[LPC_FRAME_MAX_WORDS]);

/* As lpc_read_status_frame, for a header its caller has read already. */
int lpc_read_status_words(const struct lpc_link *link, uint16_t header,
			  uint16_t frame[LPC_FRAME_MAX_WORDS]);

/* Empties the receive FIFO. 0, or -1 (logged) when it still holds words
 * after LPC_DRAIN_MAX_WORDS.
 */
int lpc_drain_rx(const struct lpc_link *link);

/* Receives a data stream into buf of len bytes until a chunk with the last
 * bit. Never stores past len: a longer stream is read on to its end and
 * marked -2 (logged once). A stream that outlasts its time limit or
 * LPC_DRAIN_MAX_WORDS fails with -1. *stored is the number of bytes stored.
 * Returns 0, -1, -2, -3 or -4.
 */
int lpc_read_data_stream(const struct lpc_link *link, void *buf, size_t len,
			 size_t *stored);

#ifdef __cplusplus
}
#endif

#endif
