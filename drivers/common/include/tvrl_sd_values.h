/* What both drivers derive from an SD or MMC card's registers: its size, and
 * the argument of a data command with the check that it stays on the card.
 */
#ifndef TVRL_SD_VALUES_H
#define TVRL_SD_VALUES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Card types as the controller state keeps them. */
#define TVRL_SD_CARD_NONE 0
#define TVRL_SD_CARD_MMC 1
#define TVRL_SD_CARD_SD 2
#define TVRL_SD_CARD_SDHC 3

/* Card size in bytes from the CSD (word 0 holding bits 127:96). SDHC reads
 * the whole 22-bit C_SIZE, so cards above 32 GiB keep their size. */
uint64_t tvrl_sd_capacity(uint8_t type, const uint32_t *csd);

/* The argument of a transfer of count sectors from sector on a card of this
 * type and capacity: 0 with *arg set, -1 when not every sector is on the card
 * (or, byte-addressed, beyond 32 bits). */
int tvrl_sd_sector_arg(uint8_t type, uint64_t capacity, uint32_t sector,
		       uint32_t count, uint32_t *arg);

#ifdef __cplusplus
}
#endif

#endif
