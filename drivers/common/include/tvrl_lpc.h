/* The card's command channel: framing constants, time limits, command codes
 * and status words.
 */
#ifndef TVRL_LPC_H
#define TVRL_LPC_H

#include <stdint.h>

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

/* Card status words: the low byte is the class, the high byte the detail. */
#define LPC_STATUS_OK 0x0000
#define LPC_STATUS_WRONG_MODE 0x0001
#define LPC_STATUS_NOT_OS_MODE 0x4B01
#define LPC_STATUS_NOT_PERMITTED 0x2A01
#define LPC_STATUS_IBUTTON_IO_ERROR 0x0003
#define LPC_STATUS_REQUEST_TOO_LARGE 0x0004
#define LPC_STATUS_INTERMEDIATE 0x05 /* a class: a final status follows */
#define LPC_STATUS_NO_MEMORY 0x0006
#define LPC_STATUS_NOT_ADMIN 0x0007
#define LPC_STATUS_DEVICE_ERROR 0x0008
#define LPC_STATUS_INVALID_PARAM 0x000A
#define LPC_STATUS_NO_SPACE 0x000C
#define LPC_STATUS_HANDLER_DISABLED 0x000E
#define LPC_STATUS_END_OF_LOG 0x000F
#define LPC_STATUS_0014 0x0014
#define LPC_STATUS_NOT_AUM 0x001C
#define LPC_STATUS_AUM_REPLACED 0x191C
#define LPC_STATUS_MEDIUM_IS_CDM 0x2A1C
#define LPC_STATUS_AUM_NOT_REGISTERED 0x4B1C
#define LPC_STATUS_AUM_OF_CURRENT_USER 0x611C
#define LPC_STATUS_AUM_NOT_CONNECTED 0x0112
#define LPC_STATUS_ONE_WIRE_SHORT 0x0212
#define LPC_STATUS_NO_READER_LINK 0x0312
#define LPC_STATUS_WRONG_MEDIUM_TYPE 0x0412
#define LPC_STATUS_MEDIUM_CRC_ERROR 0x0512
#define LPC_STATUS_DATA_TIMEOUT 0x0021
#define LPC_STATUS_DATA_OVERRUN 0x0022
#define LPC_STATUS_DATA_UNDERRUN 0x0023
#define LPC_STATUS_DATA_CRC_ERROR 0x0024

static inline uint8_t lpc_status_class(uint16_t status)
{
	return (uint8_t)(status & 0xFF);
}

static inline int lpc_status_is_intermediate(uint16_t status)
{
	return lpc_status_class(status) == LPC_STATUS_INTERMEDIATE;
}

#endif
