/* The fields of the card's CID that name the disk: OID bits 119:104, PNM bits
 * 103:64, PRV bits 63:56, PSN bits 55:24 (word 0 holds bits 127:96). */
#include "win_driver.h"

void win_cid_product_name(const struct win_sd_card *card, UCHAR name[5])
{
	const ULONG *cid = card->cid;

	name[0] = (UCHAR)cid[0];
	name[1] = (UCHAR)(cid[1] >> 24);
	name[2] = (UCHAR)(cid[1] >> 16);
	name[3] = (UCHAR)(cid[1] >> 8);
	name[4] = (UCHAR)cid[1];
}

UCHAR win_cid_revision(const struct win_sd_card *card)
{
	return (UCHAR)(card->cid[2] >> 24);
}

ULONG win_cid_serial(const struct win_sd_card *card)
{
	return (card->cid[2] << 8) | (card->cid[3] >> 24);
}
