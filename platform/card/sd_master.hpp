// The SD-master host controller: 32-bit registers, the command engine, the data path with its
// two FIFOs, and the interrupt request from status and enables. Bus time is charged on the
// virtual clock at the programmed SD clock and bus width; the card behind it is the slot's.
#pragma once

#include "sd_socket.hpp"
#include "timers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace card_model {

class SdMaster {
public:
    SdMaster(Timers& timers, SdSocket& socket);

    uint32_t read(uint16_t offset);
    void write(uint16_t offset, uint32_t value);
    // The block's interrupt request towards the control block's status.
    bool irq() const { return (status() & int_enable_) != 0; }
    uint32_t status() const;

    // The FIFO side of the DMA engine.
    size_t rx_level() const { return rx_.size(); }
    size_t tx_room() const { return fifo_size - tx_.size(); }
    void pop_rx(uint8_t* bytes, size_t size);
    void push_tx(const uint8_t* bytes, size_t size);
    // Called whenever data or room appears in a FIFO.
    std::function<void()> on_fifo;
    // Called when an issued command's fault stops the DMA engine.
    std::function<void()> on_dma_stuck;

    // The slot's card changed: work begun for the old card is dropped.
    void card_changed();

    static constexpr size_t fifo_size = 4096;

private:
    struct DataPhase {
        bool active = false;
        bool to_host = false;
        uint32_t length = 0;
        uint32_t block = 512;
        uint32_t moved = 0;
    };
    struct Pending {
        uint64_t timer = 0;
        bool late = false; // its end comes even after a cancel
    };

    uint32_t cycle_ns() const;
    uint64_t block_ns(size_t bytes) const;
    bool bus_fits(const SdCard& card) const;
    void issue(uint32_t word);
    void finish_command(uint64_t serial, uint8_t index, uint8_t kind, std::optional<SdReply> reply,
                        std::optional<SdFault> fault);
    void cancel_command();

    void data_control(uint32_t value);
    void stop_data();
    void end_data();
    void fail_data(uint32_t error);
    void restart_timeout();
    // The data fault of the current command for the block about to move, if any.
    std::optional<SdFaultKind> data_fault_now() const;

    // card to host
    void schedule_rx(uint64_t lead_ns);
    void rx_arrived();
    void deliver(std::vector<uint8_t> block);
    // host to card
    void pump_tx();
    void tx_block_ended(const std::vector<uint8_t>& block);
    void tx_programmed(uint32_t size);
    void fifo_changed();

    Timers& timers_;
    SdSocket& socket_;

    uint32_t control_ = 0;
    uint32_t clock_ = 0;
    uint32_t argument_ = 0;
    uint32_t command_ = 0;
    uint32_t resp_index_ = 0;
    std::array<uint32_t, 4> response_{};
    uint32_t data_timeout_ = 0;
    uint32_t data_length_ = 0;
    uint32_t data_control_ = 0;
    uint32_t events_ = 0;
    uint32_t int_enable_ = 0;

    bool cmd_busy_ = false;
    uint64_t cmd_serial_ = 0;
    Pending cmd_;
    std::deque<uint8_t> rx_;
    std::deque<uint8_t> tx_;
    DataPhase data_;
    uint64_t timeout_timer_ = 0;
    uint64_t rx_timer_ = 0;
    std::optional<std::vector<uint8_t>> held_; // a block waiting for room in the receive FIFO
    bool rx_halted_ = false;                   // the card stopped sending (a fault)
    uint64_t tx_timer_ = 0;
    bool tx_in_flight_ = false;
    bool tx_programming_ = false;
    std::optional<SdFault> data_fault_;
    uint32_t data_blocks_ = 0; // blocks moved since the command that started the card's data
};

} // namespace card_model
