/* The card's status words, named once for both drivers and for the tools that
 * read them back from the card's main log.
 *
 * A status word's low byte is its class, its high byte the detail; 0 is
 * success. Where a word means different things to different commands, its
 * name is its value.
 */
#ifndef TVRL_STATUS_H
#define TVRL_STATUS_H

#include <stdint.h>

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
#define LPC_STATUS_0009 0x0009
#define LPC_STATUS_INVALID_PARAM 0x000A
#define LPC_STATUS_NO_SPACE 0x000C
#define LPC_STATUS_NO_DEVICE_AUM_SLOT 0x4B0C
#define LPC_STATUS_NO_WORKSTATION_DB_SLOT 0x2A0C
#define LPC_STATUS_HANDLER_DISABLED 0x000E
#define LPC_STATUS_END_OF_LOG 0x000F
#define LPC_STATUS_RTC_ERROR 0x0010
#define LPC_STATUS_0014 0x0014
#define LPC_STATUS_WRONG_PASSWORD 0x0015
#define LPC_STATUS_4B15 0x4B15
#define LPC_STATUS_NOT_AUM 0x001C
#define LPC_STATUS_AUM_REPLACED 0x191C
#define LPC_STATUS_MEDIUM_IS_CDM 0x2A1C
#define LPC_STATUS_AUM_IN_USER_DB 0x331C
#define LPC_STATUS_AUM_NOT_REGISTERED 0x4B1C
#define LPC_STATUS_AUM_IN_DEVICE 0x521C
#define LPC_STATUS_AUM_OF_CURRENT_USER 0x611C
#define LPC_STATUS_AUM_NOT_CONNECTED 0x0112
#define LPC_STATUS_ONE_WIRE_SHORT 0x0212
#define LPC_STATUS_NO_READER_LINK 0x0312
#define LPC_STATUS_WRONG_MEDIUM_TYPE 0x0412
#define LPC_STATUS_MEDIUM_CRC_ERROR 0x0512

/* The data phase of a write command, as the card's controller saw it. */
#define LPC_STATUS_DATA_TIMEOUT 0x0021
#define LPC_STATUS_DATA_OVERRUN 0x0022
#define LPC_STATUS_DATA_UNDERRUN 0x0023
#define LPC_STATUS_DATA_CRC_ERROR 0x0024

/* The card's controller receiving an operation's data, as its main log tells.
 */
#define LPC_STATUS_RX_SHORT 0x0020
#define LPC_STATUS_RX_TIMEOUT 0x0120
#define LPC_STATUS_RX_OVERRUN 0x0220
#define LPC_STATUS_RX_UNDERRUN 0x0320
#define LPC_STATUS_RX_ERROR 0x0420

static inline uint8_t lpc_status_class(uint16_t status)
{
	return (uint8_t)(status & 0xFF);
}

static inline int lpc_status_is_intermediate(uint16_t status)
{
	return lpc_status_class(status) == LPC_STATUS_INTERMEDIATE;
}

#endif
