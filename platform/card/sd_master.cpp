#include "sd_master.hpp"

namespace card_model {

namespace {

enum : uint16_t {
    sdm_status = 52,
    sdm_int_enable = 60,
};

constexpr uint32_t st_card_absent = 0x2000000;

bool in_block(uint16_t offset, size_t count) {
    return offset % 4 == 0 && offset / 4 < count;
}

} // namespace

uint32_t SdMaster::read(uint16_t offset) const {
    if (offset == sdm_status)
        return st_card_absent;
    return in_block(offset, register_count) ? regs_[offset / 4] : 0xFFFFFFFF;
}

void SdMaster::write(uint16_t offset, uint32_t value) {
    if (offset != sdm_status && in_block(offset, register_count))
        regs_[offset / 4] = value;
}

bool SdMaster::irq() const {
    return (read(sdm_status) & regs_[sdm_int_enable / 4]) != 0;
}

} // namespace card_model
