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

/* The card's state in a folder of files (docs/card-model.md). Each call holds the folder's lock
 * for its duration, so that it never sees a save of another process half done.
 * Load and save: 0, or -1 when the folder cannot be read or written; a failed load leaves the
 * card unchanged, a failed save leaves the folder's last whole state. */
int card_load_state(struct card* card, const char* dir);
int card_save_state(const struct card* card, const char* dir);

/* Brings the card up to date with the folder, reading again only the files changed since this
 * card last read or wrote them, calls use(context) and writes only the parts that changed.
 * 0; CARD_STATE_UNREADABLE when use was not called; CARD_STATE_UNWRITABLE when it was but the
 * changes could not be written (the folder keeps its last whole state). */
#define CARD_STATE_UNREADABLE (-1)
#define CARD_STATE_UNWRITABLE (-2)
int card_use_state(struct card* card, const char* dir, void (*use)(void* context), void* context);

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

#ifdef __cplusplus
}
#endif

#endif
