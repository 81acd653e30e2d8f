/*
 * Computes a card's byte capacity from its CSD and turns a sector range into a data command's
 * argument.
 */
#include "tvrl_sd_values.h"

uint64_t tvrl_sd_capacity(uint8_t type, const uint32_t *csd)
{
	uint64_t c_size;
	uint32_t mult, bl_len;

	if (type == TVRL_SD_CARD_SDHC) {
		c_size = ((uint64_t)(csd[1] & 0x3F) << 16) | (csd[2] >> 16);
		/* C_SIZE counts 512 KiB units: C_SIZE 0 gives 524288 bytes. */
		return (c_size + 1) * 524288;
	}
	c_size = ((csd[1] & 0x3FF) << 2) | (csd[2] >> 30);
	mult = (csd[2] >> 15) & 7;
	bl_len = (csd[1] >> 16) & 0xF;
	return (c_size + 1) << (mult + 2 + bl_len);
}

int tvrl_sd_sector_arg(uint8_t type, uint64_t capacity, uint32_t sector,
		       uint32_t count, uint32_t *arg)
{
	uint64_t sectors = capacity >> 9;
	uint64_t address = (uint64_t)sector << 9;

	/* Checking count against sectors - sector avoids overflowing sector + count. */
	if (!count || sector >= sectors || count > sectors - sector)
		return -1;
	if (type == TVRL_SD_CARD_SDHC) {
		*arg = sector;
		return 0;
	}
	if (address > 0xFFFFFFFFull)
		return -1;
	*arg = (uint32_t)address;
	return 0;
}
