/*
 * Gives C callers a handle to one simulated card and routes each register access to the card's
 * parts. Every call that touches the card's state runs under the card's recursive lock through
 * locked. After the work, locked reports a changed interrupt line, outside the lock, to the
 * handler set by card_set_irq_handler. Control-block accesses also spend the configured access
 * time on the virtual clock after the lock is released. State folders are loaded, saved, or
 * refreshed and committed around a caller's use of them.
 */
#include "card_impl.hpp"
#include "persistence.hpp"
#include "sd_state.hpp"
#include "vclock.h"
#include "wire.hpp"

#include <filesystem>

namespace {

// Older accesses are dropped once the log holds this many.
constexpr size_t access_log_limit = 1u << 20;

// A register access holds the bus for its access time. The time passes after the card's lock is
// let go, so that what falls due meanwhile (a reply, a word of a stream) can take it.
template <class Fn> auto accessed(struct card* c, Fn fn) {
    // Read under the lock together with fn, so the time spent is the access time in force at that
    // access.
    uint32_t ns = 0;
    auto result = c->locked([&] {
        ns = c->timing.access_ns;
        return fn();
    });
    vclock_spend_ns(ns);
    return result;
}

} // namespace

// Members are built in their declaration order in card, so channel, sd, dma and control get
// references to parts already constructed. Timers run every callback through locked, so each timer
// action holds the card's lock and reports the interrupt line.
card::card()
    : firmware(card_model::default_firmware()),
      timers([this](const std::function<void()>& fn) { locked(fn); }),
      channel(card_model::ChannelContext{firmware, timing, hardware, queued_faults, transactions,
                                         timers}),
      sd(timers, socket), dma(timers, sd), control(channel, sd, dma, hardware) {
    // These hooks capture this, so they are valid only while the card lives. A socket change goes
    // to the SD master, and the SD master's FIFO and stuck signals go to the DMA engine.
    socket.on_change = [this] { sd.card_changed(); };
    sd.on_fifo = [this] { dma.kick(); };
    sd.on_dma_stuck = [this] { dma.stall(); };
}

void card::log_access(card_model::Access kind, uint16_t offset, uint32_t value) {
    // At 1048576 entries the oldest 524288 are dropped in one erase, so trimming happens once per
    // half limit rather than on every access.
    if (accesses.size() >= access_log_limit)
        accesses.erase(accesses.begin(), accesses.begin() + access_log_limit / 2);
    accesses.push_back(card_model::RegisterAccess{kind, offset, value});
}

void card::report_irq(std::unique_lock<std::recursive_mutex>& guard) {
    const int line = control.irq_line() ? 1 : 0;
    if (line == irq_reported)
        return;
    irq_reported = line;
    // Handler and context are copied while locked, and the lock is dropped before the call, so the
    // handler runs without the card's lock held; the caller's guard stays unlocked afterwards.
    auto* fn = irq_handler;
    void* ctx = irq_context;
    guard.unlock();
    if (fn)
        fn(ctx, line);
}

extern "C" {

struct card* card_create(void) {
    return new card();
}

void card_destroy(struct card* c) {
    delete c;
}

int card_load_state(struct card* c, const char* dir) {
    card_model::StateFolder folder(dir);
    // Returns -1 when the folder cannot be held; firmware and socket are loaded together under one
    // lock.
    if (!folder.held())
        return -1;
    return c->locked([&] {
        if (!card_model::load_firmware(folder, c->firmware, c->saved))
            return false;
        c->socket.load(dir);
        return true;
    })
               ? 0
               : -1;
}

int card_save_state(const struct card* c, const char* dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    card_model::StateFolder folder(dir);
    if (ec || !folder.held())
        return -1;
    // A plain lock_guard rather than locked, so no interrupt line is reported after saving.
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    // Saving binds the slot to the folder its card's blocks now live in.
    auto& socket = const_cast<card_model::SdSocket&>(c->socket);
    return card_model::save_firmware(folder, c->firmware, c->saved) && socket.save(dir) ? 0 : -1;
}

int card_use_state(struct card* c, const char* dir, void (*use)(void* context), void* context) {
    card_model::StateFolder folder(dir);
    // The folder is refreshed under the lock, but use runs with no card lock held; when the folder
    // is unreadable, use is never called.
    if (!folder.held() || !c->locked([&] {
            if (!card_model::refresh_firmware(folder, c->firmware, c->saved))
                return false;
            c->socket.load(dir);
            return true;
        }))
        return CARD_STATE_UNREADABLE;
    use(context);
    // After use, firmware and socket are written back, and a failure of either gives
    // CARD_STATE_UNWRITABLE.
    return c->locked([&] {
        return card_model::commit_firmware(folder, c->firmware, c->saved) && c->socket.save(dir);
    })
               ? 0
               : CARD_STATE_UNWRITABLE;
}

uint16_t card_ctrl_read16(struct card* c, uint16_t offset) {
    return accessed(c, [&] {
        const uint16_t value = c->control.read(offset);
        // A read is logged with the value it returned; the writes below are logged before they
        // take effect.
        c->log_access(card_model::Access::read16, offset, value);
        return value;
    });
}

void card_ctrl_write16(struct card* c, uint16_t offset, uint16_t value) {
    accessed(c, [&] {
        c->log_access(card_model::Access::write16, offset, value);
        c->control.write(offset, value);
        return 0;
    });
}

void card_ctrl_write32(struct card* c, uint16_t offset, uint32_t value) {
    accessed(c, [&] {
        c->log_access(card_model::Access::write32, offset, value);
        c->control.write32(offset, value);
        return 0;
    });
}

// SD master accesses go through locked, not accessed, so they spend no access time on the virtual
// clock.
uint32_t card_sd_read32(struct card* c, uint16_t offset) {
    return c->locked([&] {
        const uint32_t value = c->sd.read(offset);
        c->log_access(card_model::Access::sd_read32, offset, value);
        return value;
    });
}

void card_sd_write32(struct card* c, uint16_t offset, uint32_t value) {
    c->locked([&] {
        c->log_access(card_model::Access::sd_write32, offset, value);
        c->sd.write(offset, value);
    });
}

uint16_t card_window_read16(struct card* c, uint16_t offset) {
    // Offsets from window_sd_base upward read as 0xFFFF through the 16-bit window and are not
    // logged; 16-bit writes to them are dropped.
    return offset < card_model::wire::window_sd_base ? card_ctrl_read16(c, offset) : 0xFFFF;
}

void card_window_write16(struct card* c, uint16_t offset, uint16_t value) {
    if (offset < card_model::wire::window_sd_base)
        card_ctrl_write16(c, offset, value);
}

uint32_t card_window_read32(struct card* c, uint16_t offset) {
    // The 32-bit window reads only the SD master: control offsets read as all ones, and SD offsets
    // are rebased to start at zero.
    if (offset < card_model::wire::window_sd_base)
        return 0xFFFFFFFF;
    return card_sd_read32(c, static_cast<uint16_t>(offset - card_model::wire::window_sd_base));
}

void card_window_write32(struct card* c, uint16_t offset, uint32_t value) {
    if (offset < card_model::wire::window_sd_base)
        card_ctrl_write32(c, offset, value);
    else
        card_sd_write32(c, static_cast<uint16_t>(offset - card_model::wire::window_sd_base), value);
}

int card_irq_line(const struct card* c) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    return c->control.irq_line() ? 1 : 0;
}

void card_set_irq_handler(struct card* c, void (*fn)(void* ctx, int level), void* ctx) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    c->irq_handler = fn;
    c->irq_context = ctx;
    // Treating the current line as already reported means the new handler hears only later
    // changes, not the present level.
    c->irq_reported = c->control.irq_line() ? 1 : 0;
}

void card_set_revision(struct card* c, uint16_t revision) {
    c->locked([&] { c->control.set_revision(revision); });
}

void card_set_dma_resolver(struct card* c, card_dma_resolver fn, void* ctx) {
    c->locked([&] { c->dma.set_resolver(fn, ctx); });
}

} // extern "C"
