/* The Tavrel-K2 card as a device model.
 *
 * The kernel stand-ins route the card's register accesses here: the 16-bit control block (BAR0
 * port offset, equal to the offset in the BAR2 memory window), the 32-bit SD-master block (BAR1
 * offset) and the BAR2 window that maps both. Replies of the card's controller come after a delay
 * on the virtual clock (vclock.h). The card's persistent state lives in a folder.
 */
#ifndef CARD_MODEL_H
#define CARD_MODEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct card;

/* A fresh card with its default content (see docs/card-model.md). */
struct card* card_create(void);
void card_destroy(struct card* card);

/* 0, or -1 when the folder cannot be read or written; a failed load leaves the card unchanged. */
int card_load_state(struct card* card, const char* dir);
int card_save_state(const struct card* card, const char* dir);

uint16_t card_ctrl_read16(struct card* card, uint16_t offset);
void card_ctrl_write16(struct card* card, uint16_t offset, uint16_t value);
void card_ctrl_write32(struct card* card, uint16_t offset, uint32_t value);

uint32_t card_sd_read32(struct card* card, uint16_t offset);
void card_sd_write32(struct card* card, uint16_t offset, uint32_t value);

/* BAR2 window: the control block at 0, the SD-master registers at 256 plus their offset.
 * Control registers are 16-bit (plus the 32-bit DMA address), SD-master registers 32-bit; an
 * access of another width or outside both blocks reads all ones and writes nothing. */
uint16_t card_window_read16(struct card* card, uint16_t offset);
void card_window_write16(struct card* card, uint16_t offset, uint16_t value);
uint32_t card_window_read32(struct card* card, uint16_t offset);
void card_window_write32(struct card* card, uint16_t offset, uint32_t value);

/* 1 while (status & mask) != 0. The handler is called, outside the card's lock, whenever the
 * line changes. */
int card_irq_line(const struct card* card);
void card_set_irq_handler(struct card* card, void (*fn)(void* ctx, int level), void* ctx);

void card_set_revision(struct card* card, uint16_t revision);

/* Host memory as the card's DMA engine reaches it. The kernel stand-in that hands out DMA
 * mappings resolves the bus range [bus, bus + size) to host bytes; device_writes is 1 when the
 * card writes there (card to memory), 0 when it reads. NULL: the range is not mapped for that
 * direction, and the engine stalls as a real one would hang the bus. Without a resolver the
 * engine moves nothing. */
typedef void* (*card_dma_resolver)(void* ctx, uint32_t bus, uint32_t size, int device_writes);
void card_set_dma_resolver(struct card* card, card_dma_resolver fn, void* ctx);

#ifdef __cplusplus
}
#endif

#endif
