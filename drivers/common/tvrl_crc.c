/*
 * Table-free byte-wise CRC-16 update; crc carries between calls, so a buffer can be hashed in
 * pieces.
 */
#include "tvrl_crc.h"

uint16_t tvrl_crc16(uint16_t crc, const void *buf, size_t len)
{
	const uint8_t *bytes = buf;
	size_t i;

	for (i = 0; i < len; i++) {
		crc = (uint16_t)((crc >> 8) | (crc << 8));
		crc ^= bytes[i];
		crc ^= (crc & 0xFF) >> 4;
		crc ^= (uint16_t)(crc << 12);
		crc ^= (uint16_t)((crc & 0xFF) << 5);
	}
	return crc;
}
