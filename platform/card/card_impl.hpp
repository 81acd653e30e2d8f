// The card's one state struct.
#pragma once

#include "card_state.hpp"
#include "channel.hpp"
#include "control_block.hpp"
#include "dma_engine.hpp"
#include "sd_master.hpp"
#include "sd_socket.hpp"
#include "timers.hpp"

#include <deque>
#include <mutex>

// Holds every part of one simulated card; the C functions take a pointer to it and reach its parts
// under its lock.
struct card {
    card();

    // Runs fn under the card's lock, then reports a changed interrupt line outside it.
    template <class Fn> auto locked(Fn fn) {
        std::unique_lock<std::recursive_mutex> guard(lock);
        // fn may return nothing or a value; either way the interrupt line is reported after fn and
        // before any result is returned.
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            report_irq(guard);
        } else {
            auto result = fn();
            report_irq(guard);
            return result;
        }
    }

    void log_access(card_model::Access kind, uint16_t offset, uint32_t value);

    // Mutable so that const entry points such as card_irq_line and card_save_state can lock it;
    // recursive so that code already holding it can lock it again.
    mutable std::recursive_mutex lock;
    card_model::Firmware firmware;
    card_model::ChannelTiming timing;
    card_model::HardwareFaults hardware;
    std::deque<card_model::TransactionFaults> queued_faults;
    std::vector<card_model::Transaction> transactions;
    std::vector<card_model::RegisterAccess> accesses;
    card_model::Timers timers;
    card_model::Channel channel;
    card_model::SdSocket socket{timers};
    card_model::SdMaster sd;
    card_model::DmaEngine dma;
    card_model::ControlBlock control;

    void (*irq_handler)(void* ctx, int level) = nullptr;
    void* irq_context = nullptr;
    // The last level given to irq_handler; report_irq calls the handler only when the line differs
    // from it.
    int irq_reported = 0;

private:
    void report_irq(std::unique_lock<std::recursive_mutex>& guard);
};
