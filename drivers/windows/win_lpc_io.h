/* The command channel of the Windows driver. Callers run on the worker thread
 * and hold the device's fast mutex, which serialises the transactions.
 *
 * Results: 0 when the card's status frame arrived intact (the status word is
 * then the caller's to judge), -1 on a time-out, -2 data overrun, -3 data
 * underrun, -4 CRC mismatch.
 */
#ifndef WIN_LPC_IO_H
#define WIN_LPC_IO_H

#include "win_driver.h"

/* The channel's CRC-16, the one both drivers share. */
USHORT win_crc16(USHORT crc, const UCHAR *buf, size_t len);

ULONGLONG win_set_deadline_ms(ULONG ms);
BOOLEAN win_deadline_passed(ULONGLONG deadline);

/* 0 with a word, or -1 when the receive FIFO stays empty for 1000 ms. */
int win_read_from_fifo(struct win_fdo_extension *ext, USHORT *word);
/* Discards what the receive FIFO holds and resets the FIFOs when the transmit
 * side is stuck. -1 (logged, and the FIFOs reset) when the receive FIFO does
 * not run empty. */
int win_flush_fifos(struct win_fdo_extension *ext);
int win_transfer_to_lpc(struct win_fdo_extension *ext, int doorbell,
			const void *buf, size_t len);
/* The words of a status frame whose header has been read: the count, -1 or -4.
 */
int win_retrieve_status_from_lpc(struct win_fdo_extension *ext, USHORT header,
				 USHORT frame[LPC_FRAME_MAX_WORDS]);
/* Receives a data stream into buf: the bytes stored, or -1 to -4. */
int win_retrieve_data_from_lpc(struct win_fdo_extension *ext, void *buf,
			       size_t len);

/* reply and reply_len may be NULL; *reply_len is the room in reply and receives
 * the bytes copied (0 when the frame held no reply data). */
int win_process_device_short_command(struct win_fdo_extension *ext,
				     USHORT command, const void *params,
				     size_t params_len, USHORT *status,
				     void *reply, size_t *reply_len);
/* The data stream follows only status 0 and a data buffer. */
int win_process_device_read_command(struct win_fdo_extension *ext,
				    USHORT command, const void *params,
				    size_t params_len, USHORT *status,
				    void *data, size_t data_len);
/* The data phase follows only status 0 and data; the second status replaces the
 * first. */
int win_process_device_write_command(struct win_fdo_extension *ext,
				     USHORT command, const void *params,
				     size_t params_len, USHORT *status,
				     const void *data, size_t data_len);

#endif
