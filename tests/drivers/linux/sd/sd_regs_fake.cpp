/*
 * Routes the module's register accessors to one SdRegsFake. SD-master reads of the status, the
 * response index and the response words come from its fields, FIFO reads pop fifo_in, and other
 * offsets read plain storage. Every SD-master write is logged, and interrupt clears, FIFO words
 * and started commands are handled on the way. The control block reports the fake's DMA bits, plus
 * the SD interrupt while any enabled status bit is set.
 */
#include "sd_regs_fake.hpp"

#include <algorithm>

extern "C" {
#include "lsim/irq_host.h"
#include "lsim/pci_host.h"
#include "tvrl_fpga_io.h"
#include "tvrl_regs.h"
#include "tvrl_sdm_regs.h"
}

namespace {

// Set before the fake accessors are selected, so they always find a fake while they are in use.
SdRegsFake* fake_regs = nullptr;

// Event bits that an acknowledgement clears; the FIFO and card levels stay.
constexpr uint32_t acknowledgeable = 0x1FFF;

u16 ctrl_read(u16 offset) {
    switch (offset) {
    case FPGA_REG_STATUS:
        return static_cast<u16>(fake_regs->ctrl_status |
                                (fake_regs->pending() ? FPGA_ST_SD_IRQ : 0));
    case FPGA_REG_IRQ_MASK:
        return FPGA_IRQ_MASK_LINUX;
    case FPGA_REG_REVISION:
        return fake_regs->revision;
    }
    return 0;
}

void ctrl_write(u16 offset, u16 value) {
    if (offset == FPGA_REG_STATUS)
        fake_regs->ctrl_words.push_back(value);
}

void ctrl_write32(u16, u32) {}

u32 sd_read(u16 offset) {
    switch (offset) {
    case SDM_REG_STATUS:
        return fake_regs->status;
    case SDM_REG_RESP_INDEX:
        return fake_regs->resp_index;
    case SDM_REG_RESPONSE:
    case SDM_REG_RESPONSE + 4:
    case SDM_REG_RESPONSE + 8:
    case SDM_REG_RESPONSE + 12:
        return fake_regs->response[(offset - SDM_REG_RESPONSE) / 4];
    // Taking the last word also drops the not-empty bit, and an empty FIFO reads as 0.
    case SDM_REG_FIFO: {
        if (fake_regs->fifo_in.empty())
            return 0;
        uint32_t w = fake_regs->fifo_in.front();
        fake_regs->fifo_in.erase(fake_regs->fifo_in.begin());
        if (fake_regs->fifo_in.empty())
            fake_regs->status &= ~uint32_t(SDM_ST_RX_NOT_EMPTY);
        return w;
    }
    }
    return fake_regs->regs[offset / 4];
}

void sd_write(u16 offset, u32 value) {
    fake_regs->writes.emplace_back(offset, value);
    switch (offset) {
    case SDM_REG_INT_CLEAR:
        // Clears only the acknowledgeable bits named in value, and the write is not kept in regs.
        fake_regs->status &= ~(value & acknowledgeable);
        return;
    case SDM_REG_FIFO:
        fake_regs->fifo_out.push_back(value);
        return;
    }
    fake_regs->regs[offset / 4] = value;
    // The hook runs after the word is stored, so it can see the word in regs.
    if (offset == SDM_REG_COMMAND && (value & SDM_CMD_START) && fake_regs->on_command)
        fake_regs->on_command(*fake_regs, value);
}

const tvrl_fpga_accessors fake_set = {ctrl_read, ctrl_write, ctrl_write32, sd_read, sd_write};

} // namespace

void SdRegsFake::event(uint32_t bits, bool raise) {
    status |= bits;
    if (raise && pending())
        lsim_raise_irq(irq);
}

bool SdRegsFake::wrote_after(size_t index, uint16_t reg, uint32_t value) const {
    return std::find(writes.begin() + std::min(index, writes.size()), writes.end(),
                     std::make_pair(reg, value)) != writes.end();
}

void use_fake_registers(SdRegsFake* fake) {
    static tvrl_fpga_accessors saved;
    // The PCI accessors are saved only on the step from no fake to a fake and put back only on the
    // way out, so swapping one fake for another keeps them.
    if (fake && !fake_regs)
        saved = {tvrl_pci_ctrl_read, tvrl_pci_ctrl_write, tvrl_pci_ctrl_write32, tvrl_pci_sd_read,
                 tvrl_pci_sd_write};
    if (!fake && fake_regs)
        tvrl_fpga_select_accessors(&saved);
    fake_regs = fake;
    if (fake)
        tvrl_fpga_select_accessors(&fake_set);
}
