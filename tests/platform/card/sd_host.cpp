/*
 * Drives the card model's SD-master registers the way a driver would, advancing the virtual clock
 * whenever it waits, so tests see the timing the card charges. command is the primitive under
 * everything else, and app_command puts CMD55 in front of it. identify and bring_up build on these
 * to reach the transfer state on the fastest working clock. Data moves either through the FIFO or
 * through the DMA engine, whose bus addresses resolve sends into the memory map at dma_base. Every
 * transfer path calls stop_data before it returns, and a multi-block index (18 or 25) is followed
 * by CMD12.
 */
#include "sd_host.hpp"

#include "vclock.h"

#include <algorithm>

namespace sdhost {

namespace {

// Offsets into the card's control block, used only by the DMA paths; dma_irq is the status bit
// that marks a finished segment.
constexpr uint16_t ctrl_status = 4;
constexpr uint16_t ctrl_dma_addr = 40;
constexpr uint16_t ctrl_dma_blocks = 44;
constexpr uint16_t dma_irq = 0x1000;
// Bus address of the single DMA buffer kept in memory; resolve maps addresses at and above it into
// that buffer.
constexpr uint32_t dma_base = 0x10000000;

} // namespace

// Clears the command, data and interrupt state first, then sets the identification clock before
// control bit 0 is set. It also registers resolve with this host as context, so DMA requests reach
// memory.
void Host::start() {
    set(reg_clock, 0);
    set(reg_int_enable, 0);
    set(reg_command, 0);
    set(reg_data_control, 0);
    set(reg_int_clear, 0xFFF);
    set(reg_control, 2);
    // 123 is the identification divider, which the timing test measures at 400 kHz; divider 0 is
    // the 25 MHz clock.
    set_divider(123);
    set(reg_control, reg(reg_control) | 1);
    set(reg_int_enable, 0x8000C5);
    card_set_dma_resolver(card_, &Host::resolve, this);
}

// Keeps every clock bit above the low byte, including the high-speed and bus-width bits, and sets
// clk_on on each call.
void Host::set_divider(uint8_t divider) {
    set(reg_clock, (reg(reg_clock) & ~0xFFu) | divider | clk_on);
}

void Host::set_clock_bits(uint32_t bits, bool on) {
    set(reg_clock, on ? reg(reg_clock) | bits : reg(reg_clock) & ~bits);
}

// Checks the status before each advance, so a bit that is already set returns true without moving
// the clock. With the defaults, the wait gives up after 1,000,000 steps of 1 µs.
bool Host::wait(uint32_t mask, uint64_t limit_ns, uint64_t step_ns) {
    for (uint64_t waited = 0; !(status() & mask); waited += step_ns) {
        if (waited >= limit_ns)
            return false;
        vclock_advance_ns(step_ns);
    }
    return true;
}

// The interrupt bits are cleared before and after the command, so a stale bit cannot end this wait
// or the next one.
Reply Host::command(uint8_t index, uint32_t argument, Kind kind) {
    set(reg_int_clear, 0x10C5);
    set(reg_argument, argument);
    // Short responses set 0x40, long ones set 0xC0 and none sets neither; 0x400 is set on every
    // command.
    const uint32_t bits = kind == long_response ? 0xC0 : kind == short_response ? 0x40 : 0;
    set(reg_command, (index & 0x3Fu) | bits | 0x400);
    Reply r;
    // On a timeout status stays 0, so ok() is false. ok() needs bit 0x40 with neither 0x04 nor
    // 0x01 set. Words and echo are read in every case.
    if (wait(0xC5, 1000000000ull))
        r.status = status() & 0xC5;
    for (size_t i = 0; i < 4; ++i)
        r.words[i] = reg(static_cast<uint16_t>(reg_response + 4 * i));
    r.echo = reg(reg_resp_index) & 0x3F;
    set(reg_int_clear, 0x10C5);
    return r;
}

// If CMD55 fails or its card status lacks bit 0x20 (APP_CMD in the SD card status), the caller
// gets CMD55's reply and the application command is never sent.
Reply Host::app_command(uint8_t index, uint32_t argument, uint32_t rca) {
    const Reply app = command(55, rca, short_response);
    if (!app.ok() || !(app.words[0] & 0x20))
        return app;
    return command(index, argument, short_response);
}

// Each run starts from SD mode, the 1-bit bus and the identification clock, so identification can
// be repeated after bring_up or after a card change.
bool Host::identify(Identity& id) {
    set(reg_control, reg(reg_control) & ~ctl_mmc);
    set_clock_bits(clk_high_speed | clk_bus4, false);
    set_divider(123);
    command(0, 0, none);
    const Reply cond = command(8, 0x1AA, short_response);
    // CMD8 counts as answered only when the card echoes 0x1AA exactly; only then does ACMD41 ask
    // for high capacity (bit 30).
    id.answered_cmd8 = cond.ok() && cond.words[0] == 0x1AA;
    // ACMD41 is retried for up to 1.1 s of virtual time, until OCR bit 31 says power-up is done.
    const uint64_t until = vclock_now_ns() + 1100 * VCLOCK_NS_PER_MS;
    while (vclock_now_ns() < until && !(id.ocr >> 31)) {
        const Reply r = app_command(41, id.answered_cmd8 ? 0x40FF8000 : 0x00FF8000, 0);
        // The OCR is taken whenever the done bit is set, even with an error bit, because an R3
        // reply carries no CRC.
        if (r.status & 0x40)
            id.ocr = r.words[0];
        if (!(r.status & 0x41))
            break; // no SD card answers
    }
    if (!(id.ocr >> 31)) {
        // MMC fallback: CMD1 polling with the same 1.1 s budget, used only when no SD card
        // finished power-up.
        const uint64_t mmc_until = vclock_now_ns() + 1100 * VCLOCK_NS_PER_MS;
        while (vclock_now_ns() < mmc_until && !(id.ocr >> 31)) {
            const Reply r = command(1, 0x00FF8000, short_response);
            if (r.status & 0x40)
                id.ocr = r.words[0];
        }
        id.mmc = (id.ocr >> 31) != 0;
        if (!id.mmc)
            return false;
        set(reg_control, reg(reg_control) | ctl_mmc);
    }
    const Reply cid = command(2, 0, long_response);
    if (!cid.ok())
        return false;
    id.cid = cid.words;
    // For an MMC the host assigns RCA 1 (0x10000 in bits 31:16); an SD card publishes its own RCA
    // in the upper half of the reply.
    const Reply rca = command(3, id.mmc ? 0x10000 : 0, short_response);
    // state() is the SD current-state field (bits 12:9) plus the ready bit 8: 0x500 is ident,
    // 0x700 is stby and 0x900 is tran. Each reply shows the state the card was in before the
    // command.
    if (!rca.ok() || rca.state() != 0x500)
        return false;
    id.rca = id.mmc ? 0x10000 : rca.words[0] & 0xFFFF0000;
    const Reply csd = command(9, id.rca, long_response);
    if (!csd.ok())
        return false;
    id.csd = csd.words;
    const Reply select = command(7, id.rca, short_response);
    return select.ok() && select.state() == 0x700;
}

bool Host::bring_up(Identity& id) {
    if (!identify(id))
        return false;
    // Dividers are tried fastest first and the first one the card accepts is kept; after 125
    // failures the result is false. For example, an MMC fails at 0 and passes at 1.
    for (unsigned divider = 0; divider < 125; ++divider) {
        set_divider(static_cast<uint8_t>(divider));
        if (id.mmc) {
            // For an MMC, CMD16 (block length 512) answered in tran serves as the test of the
            // clock.
            if (command(16, 512, short_response).state() == 0x900)
                return true;
            continue;
        }
        // For SD, the host switches to 4 bits before ACMD6 with argument 2 asks the card to do the
        // same.
        set_clock_bits(clk_bus4, true);
        const Reply width = app_command(6, 2, id.rca);
        if (width.ok() && width.state() == 0x900)
            return true;
    }
    return false;
}

void Host::stop_data() {
    set(reg_data_control, 0);
    set(reg_int_clear, 0xFFF);
}

void Host::flush() {
    // Each pass pushes one 4-byte word out as a short transfer. The wait has no time limit.
    while (status() & st_tx_not_empty) {
        set(reg_data_length, 4);
        set(reg_data_control, dc_start | dc_short);
        wait_for_clear(st_tx_busy);
    }
}

void Host::drain() {
    while (status() & st_rx_not_empty)
        reg(reg_fifo);
}

// Has no time limit; it steps in 1 µs until the controller clears the bits.
void Host::wait_for_clear(uint32_t mask) {
    while (status() & mask)
        vclock_advance_ns(1000);
}

uint32_t Host::wait_data() {
    // The result does not show a timeout: after 2 s with nothing set, it is 0.
    wait(st_data_end | st_data_errors, 2000000000ull);
    return status() & (st_data_end | st_data_errors);
}

uint32_t Host::read_fifo(uint8_t index, uint32_t address, size_t blocks, Bytes& out) {
    // The data path is set up before the command so that the card's first block is captured. On a
    // failed command, out keeps its old contents.
    stop_data();
    drain();
    set(reg_data_timeout, data_timeout);
    set(reg_data_length, static_cast<uint32_t>(blocks * 512));
    set(reg_data_control, 0x93);
    const Reply r = command(index, address, short_response);
    if (!r.ok())
        return r.status;
    out.clear();
    for (;;) {
        // Each st_rx_512 signal means 128 words are ready, which are stored low byte first.
        while (status() & st_rx_512)
            for (int i = 0; i < 128; ++i) {
                const uint32_t w = reg(reg_fifo);
                for (int b = 0; b < 4; ++b)
                    out.push_back(static_cast<uint8_t>(w >> (8 * b)));
            }
        const uint32_t s = status();
        if (s & st_data_errors)
            break;
        // The loop ends on a data error, or on data end once no full block is left. Without
        // either, it keeps advancing the clock.
        if ((s & st_data_end) && !(s & st_rx_512))
            break;
        vclock_advance_ns(1000);
    }
    const uint32_t result = status() & st_data_errors;
    if (index == 18)
        command(12, 0, short_response);
    stop_data();
    drain();
    return result;
}

uint32_t Host::write_fifo(uint8_t index, uint32_t address, const Bytes& data) {
    // A write sends the command before it sets up the data path. data.size() must be a multiple of
    // 512, since each pass writes 128 words.
    stop_data();
    const Reply r = command(index, address, short_response);
    if (!r.ok())
        return r.status;
    set(reg_data_timeout, data_timeout);
    set(reg_data_length, static_cast<uint32_t>(data.size()));
    set(reg_data_control, 0x91);
    for (size_t at = 0; at < data.size();) {
        if (!wait(st_tx_512 | st_data_errors, 1000000000ull) || (status() & st_data_errors))
            break;
        for (int i = 0; i < 128; ++i, at += 4)
            set(reg_fifo, data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                              static_cast<uint32_t>(data[at + 3]) << 24);
    }
    const uint32_t result = wait_data() & st_data_errors;
    if (index == 25)
        command(12, 0, short_response);
    stop_data();
    // Words that a failed transfer left in the FIFO are pushed out so that the next transfer
    // starts empty.
    if (result)
        flush();
    return result;
}

// Returns a pointer only when [bus, bus+size) lies inside one region; the sum is taken in 64 bits
// so it cannot wrap. Example: a 1024-byte region at dma_base takes dma_base+512 with size 512, but
// returns null for size 513.
void* Host::resolve(void* ctx, uint32_t bus, uint32_t size, int /*device_writes*/) {
    auto* host = static_cast<Host*>(ctx);
    for (auto& [base, bytes] : host->memory)
        if (bus >= base && bus - base + uint64_t{size} <= bytes.size())
            return bytes.data() + (bus - base);
    return nullptr;
}

// The caller programs and starts the first segment; later ones are reprogrammed here. For example,
// 5 blocks with segment 2 run 2, 2 and 1 blocks at buffer offsets 0, 1024 and 2048.
uint32_t Host::run_dma_segments(bool to_card, size_t blocks, size_t segment) {
    for (size_t done = 0; done < blocks;) {
        const size_t n = std::min(segment, blocks - done);
        if (done > 0) {
            card_ctrl_write32(card_, ctrl_dma_addr, static_cast<uint32_t>(dma_base + done * 512));
            card_ctrl_write16(card_, ctrl_dma_blocks, static_cast<uint16_t>(n));
            card_ctrl_write16(card_, ctrl_status, to_card ? 0x0500 : 0x0501);
        }
        // Each segment is polled in 1 µs steps for up to about 100 ms before host_gave_up; a data
        // error ends it sooner.
        for (uint64_t waited = 0; !(card_ctrl_read16(card_, ctrl_status) & dma_irq);
             waited += 1000) {
            if (status() & st_data_errors)
                return status() & st_data_errors;
            if (waited > 100 * VCLOCK_NS_PER_MS)
                return host_gave_up;
            vclock_advance_ns(1000);
        }
        // Written after each finished segment, before the next one is programmed.
        card_ctrl_write16(card_, ctrl_status, 0x0204);
        done += n;
    }
    return 0;
}

uint32_t Host::read_dma(uint8_t index, uint32_t address, size_t blocks, size_t segment,
                        Bytes& out) {
    stop_data();
    // Filled with 0xEE so that bytes the DMA never wrote stand out in out.
    memory[dma_base] = Bytes(blocks * 512, 0xEE);
    set(reg_data_timeout, data_timeout);
    set(reg_data_length, static_cast<uint32_t>(blocks * 512));
    set(reg_data_control, 0x93);
    card_ctrl_write32(card_, ctrl_dma_addr, dma_base);
    // The first segment is capped at segment blocks; the count is cut to 16 bits.
    card_ctrl_write16(card_, ctrl_dma_blocks, static_cast<uint16_t>(std::min(segment, blocks)));
    card_ctrl_write16(card_, ctrl_status, 0x0501);
    const Reply r = command(index, address, short_response);
    uint32_t result = r.ok() ? run_dma_segments(false, blocks, segment) : r.status;
    if (r.ok() && !result)
        result = wait_data() & st_data_errors;
    // Written on every path, including a failed command, before CMD12 and stop_data.
    card_ctrl_write16(card_, ctrl_status, 0x0600);
    if (index == 18)
        command(12, 0, short_response);
    stop_data();
    drain();
    // out is copied from the buffer even when the transfer failed.
    out = memory[dma_base];
    return result;
}

uint32_t Host::write_dma(uint8_t index, uint32_t address, const Bytes& data, size_t segment) {
    stop_data();
    const Reply r = command(index, address, short_response);
    if (!r.ok())
        return r.status;
    memory[dma_base] = data;
    // Blocks counts whole 512-byte blocks only.
    const size_t blocks = data.size() / 512;
    set(reg_data_timeout, data_timeout);
    set(reg_data_length, static_cast<uint32_t>(data.size()));
    set(reg_data_control, 0x91);
    card_ctrl_write32(card_, ctrl_dma_addr, dma_base);
    card_ctrl_write16(card_, ctrl_dma_blocks, static_cast<uint16_t>(std::min(segment, blocks)));
    card_ctrl_write16(card_, ctrl_status, 0x0500);
    uint32_t result = run_dma_segments(true, blocks, segment);
    if (!result)
        result = wait_data() & st_data_errors;
    card_ctrl_write16(card_, ctrl_status, 0x0600);
    if (index == 25)
        command(12, 0, short_response);
    stop_data();
    if (result)
        flush();
    return result;
}

} // namespace sdhost
