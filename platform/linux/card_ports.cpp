// The card model's register blocks wired to the port and memory buses.
#include "lsim/card_ports.h"

#include "card_model.h"
#include "lsim/io_bus.h"

namespace {

// Value that reads return when a block is read at a width it does not serve.
constexpr uint32_t kNothing = 0xFFFFFFFFu;

struct card* card_of(void* ctx) {
    return static_cast<struct card*>(ctx);
}

// The control block answers only 16-bit reads. Other widths get kNothing, and the offset is cut to
// 16 bits before it reaches the card.
uint32_t ctrl_read(void* ctx, uint32_t offset, unsigned width) {
    return width == 2 ? card_ctrl_read16(card_of(ctx), static_cast<uint16_t>(offset)) : kNothing;
}

// The control block takes 16- and 32-bit writes. Any other width, such as a byte write, is dropped
// without effect.
void ctrl_write(void* ctx, uint32_t offset, uint32_t value, unsigned width) {
    if (width == 2)
        card_ctrl_write16(card_of(ctx), static_cast<uint16_t>(offset),
                          static_cast<uint16_t>(value));
    else if (width == 4)
        card_ctrl_write32(card_of(ctx), static_cast<uint16_t>(offset), value);
}

// The SD block serves 32-bit accesses only, here and in sd_write.
uint32_t sd_read(void* ctx, uint32_t offset, unsigned width) {
    return width == 4 ? card_sd_read32(card_of(ctx), static_cast<uint16_t>(offset)) : kNothing;
}

void sd_write(void* ctx, uint32_t offset, uint32_t value, unsigned width) {
    if (width == 4)
        card_sd_write32(card_of(ctx), static_cast<uint16_t>(offset), value);
}

// The window takes 16- and 32-bit reads. Byte reads return kNothing.
uint32_t window_read(void* ctx, uint32_t offset, unsigned width) {
    const auto at = static_cast<uint16_t>(offset);
    if (width == 2)
        return card_window_read16(card_of(ctx), at);
    return width == 4 ? card_window_read32(card_of(ctx), at) : kNothing;
}

void window_write(void* ctx, uint32_t offset, uint32_t value, unsigned width) {
    const auto at = static_cast<uint16_t>(offset);
    if (width == 2)
        card_window_write16(card_of(ctx), at, static_cast<uint16_t>(value));
    else if (width == 4)
        card_window_write32(card_of(ctx), at, value);
}

} // namespace

extern "C" {

// Maps the control ports first, then the SD ports. If the second mapping fails, the first is
// undone, so a -1 return leaves neither range mapped.
int lsim_card_map_ports(struct card* card, unsigned long ctrl_base, unsigned long sd_base) {
    const lsim_io_handler ctrl{ctrl_read, ctrl_write, card};
    const lsim_io_handler sd{sd_read, sd_write, card};
    if (lsim_io_map_ports(ctrl_base, LSIM_CARD_CTRL_PORTS, &ctrl) != 0)
        return -1;
    if (lsim_io_map_ports(sd_base, LSIM_CARD_SD_PORTS, &sd) != 0) {
        lsim_io_unmap_ports(ctrl_base);
        return -1;
    }
    return 0;
}

void lsim_card_unmap_ports(unsigned long ctrl_base, unsigned long sd_base) {
    lsim_io_unmap_ports(ctrl_base);
    lsim_io_unmap_ports(sd_base);
}

// Returns lsim_io_map_memory's result unchanged. The window spans LSIM_CARD_WINDOW_LEN bytes from
// phys.
int lsim_card_map_window(struct card* card, uint64_t phys) {
    const lsim_io_handler window{window_read, window_write, card};
    return lsim_io_map_memory(phys, LSIM_CARD_WINDOW_LEN, &window);
}

void lsim_card_unmap_window(uint64_t phys) {
    lsim_io_unmap_memory(phys);
}

} // extern "C"
