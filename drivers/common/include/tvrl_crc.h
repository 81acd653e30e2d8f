/* CRC-16/XMODEM of the command channel: polynomial 0x1021, initial value 0,
 * most significant bit first, no reflection, no final XOR.
 */
#ifndef TVRL_CRC_H
#define TVRL_CRC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Continues crc over len bytes; chained calls over consecutive pieces give
 * the CRC of the whole, and len 0 returns crc unchanged.
 */
uint16_t tvrl_crc16(uint16_t crc, const void *buf, size_t len);

#ifdef __cplusplus
}
#endif

#endif
