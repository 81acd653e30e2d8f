/* The card's register blocks on the simulated PC's buses: the control block
 * (16-bit registers, and the 32-bit DMA address) and the SD master (32-bit
 * registers) at port bases, the BAR2 window at a physical address. Accesses
 * of another width read all ones and write nothing, as the card answers them.
 */
#ifndef LSIM_CARD_PORTS_H
#define LSIM_CARD_PORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct card;

#define LSIM_CARD_CTRL_PORTS 64
#define LSIM_CARD_SD_PORTS 128
#define LSIM_CARD_WINDOW_LEN 512

/* 0, or -1 when a range is taken; nothing stays mapped then. */
int lsim_card_map_ports(struct card *card, unsigned long ctrl_base,
			unsigned long sd_base);
void lsim_card_unmap_ports(unsigned long ctrl_base, unsigned long sd_base);

int lsim_card_map_window(struct card *card, uint64_t phys);
void lsim_card_unmap_window(uint64_t phys);

#ifdef __cplusplus
}
#endif

#endif
