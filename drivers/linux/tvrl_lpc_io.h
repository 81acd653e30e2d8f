/* The command channel to the card's controller: one transaction at a time
 * under lpc_io_mutex, every wait a poll on the virtual or real clock.
 *
 * Transaction results: 0 when the card's status frame arrived intact (the
 * caller then judges the status word; only status 0 means the command did its
 * work); -5 (EIO) when the wait for the channel lock was interrupted; -1 on a
 * time-out or an endless exchange; -4 on a CRC mismatch; -2 on a data
 * overrun; -3 on a data underrun; or the nonzero result of the
 * intermediate-status hook. The status word reaches *status as soon as each
 * status frame is read, also when a later step fails.
 */
#ifndef TVRL_LPC_IO_H
#define TVRL_LPC_IO_H

#include <linux/semaphore.h>
#include <linux/types.h>

#include "tvrl_lpc.h"

/* Serialises the transactions; count 1, taken interruptibly. */
extern struct semaphore lpc_io_mutex;

/* The deadline, in jiffies, of the wait under way; touched only by the
 * holder of lpc_io_mutex.
 */
extern unsigned long timeout_time_ms;

/* Called with each intermediate status frame (status class 5) and its word
 * count; 0 waits for the next status frame, any other value ends the
 * transaction with that result.
 */
typedef int (*tvrl_status_hook)(const u16 *frame, int words);

u16 CRC16(u16 crc, const u8 *buf, size_t len);

/* 0 with a word, or -1 at once when the receive FIFO is empty. */
int read_from_fifo_nb(u16 *word);
/* 0 with a word, or -1 when the receive FIFO stays empty for 1 s. */
int read_from_fifo(u16 *word);
/* Drains the receive FIFO and resets the FIFOs when the transmit side is
 * stuck. 0, or -1 when the receive FIFO does not drain; the FIFOs are reset
 * then too.
 */
int flush_fifos(void);
/* Sends len bytes in chunks, with a doorbell after each when doorbell is
 * set. 0 or -1.
 */
int transfer_to_lpc(int doorbell, const void *buf, size_t len);
/* Reads the status frame the card has signalled ready. Returns its word
 * count (1 to LPC_FRAME_MAX_WORDS), -1 or -4.
 */
int retrieve_status_from_lpc(u16 *frame);

/* A command whose answer comes in its status frame: up to *reply_len bytes
 * of reply data are copied to reply and *reply_len becomes the number copied
 * (0 when the frame holds none).
 */
int tvrl_process_device_short_command(u16 cmd, const void *params,
				      size_t params_len, u16 *status,
				      void *reply, size_t *reply_len,
				      tvrl_status_hook hook);

/* A command whose answer is a data stream of data_len bytes after a status
 * of 0.
 */
int tvrl_process_device_read_command(u16 cmd, const void *params,
				     size_t params_len, u16 *status, void *data,
				     size_t data_len);

/* A command followed, after a status of 0, by a data phase of data_len
 * bytes and a second status, which replaces the first in *status.
 */
int tvrl_process_device_write_command(u16 cmd, const void *params,
				      size_t params_len, u16 *status,
				      const void *data, size_t data_len,
				      tvrl_status_hook hook);

#endif
