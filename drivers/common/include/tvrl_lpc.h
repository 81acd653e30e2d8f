/* The card's command channel: framing constants, time limits, command codes
 * and status words.
 */
#ifndef TVRL_LPC_H
#define TVRL_LPC_H

#include "tvrl_status.h"

/* A chunk is a header word, up to LPC_FRAME_MAX_WORDS data words and a CRC
 * word; the header counts the data words in its low 15 bits.
 */
#define LPC_FRAME_MAX_WORDS 62
#define LPC_FRAME_LAST 0x8000
#define LPC_FRAME_COUNT_MASK 0x7FFF
#define LPC_MAX_PARAMS 122

/* A command: the 16-bit code, then the parameters cut to LPC_MAX_PARAMS. */
#define LPC_CMD_MAX_BYTES (2 + LPC_MAX_PARAMS)

/* Time limits of the channel. A data stream as a whole is held to the
 * status-frame limit, so that a card that never ends its stream cannot keep
 * the channel.
 */
#define LPC_TX_TIMEOUT_MS 1000
#define LPC_WORD_TIMEOUT_MS 1000
#define LPC_STATUS_TIMEOUT_MS 10000
#define LPC_STREAM_TIMEOUT_MS LPC_STATUS_TIMEOUT_MS

/* Card command codes. */
#define LPC_CMD_TEST_HRNG 0x0000
#define LPC_CMD_TEST_COMMAND_ROUTE 0x0003
#define LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS 0x0500
#define LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS 0x0501
#define LPC_CMD_MAINLOG_SEEK_RECORD 0x0600
#define LPC_CMD_MAINLOG_READ_RECORD 0x0601
#define LPC_CMD_INTEGRITYLOG_SEEK_RECORD 0x0602
#define LPC_CMD_INTEGRITYLOG_READ_RECORD 0x0603
#define LPC_CMD_READ_CUR_USERINFO_REC 0x0804
#define LPC_CMD_READ_DEVICE_ID_DATA 0x0900
#define LPC_CMD_CHECK_AUTHENTICATED_USER_AUM 0x0A00
#define LPC_CMD_READ_IBUTTON_ID_SN 0x0B00
#define LPC_CMD_READ_IBUTTON_PAGE 0x0B01
#define LPC_CMD_WRITE_IBUTTON_PAGE 0x0B02
#define LPC_CMD_READ_USERDB_REC 0x0E00
#define LPC_CMD_SET_OS_INTEGRITY_PARAMS 0x0F00
#define LPC_CMD_UPDATE_OS_INTEGRITY_PARAMS 0x0F01
#define LPC_CMD_OS_INTEGRITY_CMD2 0x0F02
#define LPC_CMD_OS_INTEGRITY_CMD3 0x0F03

#endif
