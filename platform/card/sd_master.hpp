// The SD-master register block as far as the controller start-up needs it: a register file whose
// control register reads back what was written (so the start bit comes up at once), and a status
// register that reports an empty slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace card_model {

class SdMaster {
public:
    uint32_t read(uint16_t offset) const;
    void write(uint16_t offset, uint32_t value);
    // The block's interrupt request towards the control block's status.
    bool irq() const;

private:
    static constexpr size_t register_count = 32;
    std::array<uint32_t, register_count> regs_{};
};

} // namespace card_model
