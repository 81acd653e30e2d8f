/*
 * Emulates the host controller's register block in front of an SdSocket. A write to reg_command
 * with cmd_start runs the card's command at once in issue(), but the response and events arrive
 * only when a timer fires, its time worked out from the bus cycle count. Data moves through two
 * byte FIFOs. Card blocks arrive on rx timers into rx_, or wait in held_ while the FIFO is full.
 * Host words from reg_fifo collect in tx_ until pump_tx() sends a whole block and the card
 * programs it. Each command may take one socket fault that drops, delays or corrupts part of this
 * path, and timer callbacks do nothing once the socket generation has changed.
 */
#include "sd_master.hpp"

#include "card_sd_registers.hpp"
#include "vclock.h"

#include <algorithm>

namespace card_model {

namespace {

using namespace sdm;

// Bytes of the register block; other offsets inside it read 0.
constexpr uint16_t block_bytes = 128;

// Bus timing in SD clock cycles.
constexpr uint64_t command_cycles = 48;
constexpr uint64_t response_gap_cycles = 2;   // Ncr
constexpr uint64_t no_response_cycles = 64;   // the controller's response time-out
constexpr uint64_t after_command_cycles = 8;  // Ncc, for commands without a response
constexpr uint64_t between_blocks_cycles = 2; // Nac of the blocks after the first
constexpr uint64_t crc_status_cycles = 8;     // the card's CRC status after a written block
constexpr uint64_t program_cycles = 16;       // the card's busy after a written block
constexpr uint64_t first_access_ns = 50'000;  // the card's read access time

// Indexes 6 and 51 carry a status or SCR block; 17 and 18 read sectors, and 24 and 25 write them.
bool data_command(uint8_t index) {
    return index == 6 || index == 17 || index == 18 || index == 24 || index == 25 || index == 51;
}

bool is_data_fault(SdFaultKind kind) {
    return kind == SdFaultKind::data_crc_error || kind == SdFaultKind::data_timeout;
}

} // namespace

SdMaster::SdMaster(Timers& timers, SdSocket& socket) : timers_(timers), socket_(socket) {}

uint32_t SdMaster::cycle_ns() const {
    // For example, high speed gives 20 ns. Otherwise divider 0 gives 40 ns and divider 8 gives 200
    // ns.
    return (clock_ & clk_high_speed) ? 20 : 20 * ((clock_ & clk_divider) + 2);
}

uint64_t SdMaster::block_ns(size_t bytes) const {
    const uint64_t width = (clock_ & clk_bus4) ? 4 : 1;
    // For example, 512 bytes on four lines take 1024 + 18 = 1042 cycles, which is 41,680 ns at 40
    // ns per cycle.
    return (bytes * 8 / width + 16 + 2) * cycle_ns();
}

bool SdMaster::bus_fits(const SdCard& card) const {
    // A block crosses the bus only when the clock is no faster than the card accepts and the bus
    // width matches the card's; otherwise the transfer fails with a CRC error.
    return cycle_ns() >= card.min_clock_ns() && ((clock_ & clk_bus4) != 0) == card.bus4();
}

uint32_t SdMaster::status() const {
    // Latched events_ are combined with levels computed now. The rx thresholds add up, so 300
    // bytes set both st_rx_128 and st_rx_256.
    uint32_t s = events_;
    if (cmd_busy_ || socket_.busy_stuck())
        s |= st_cmd_busy;
    if (data_.active)
        s |= data_.to_host ? st_rx_busy : st_tx_busy;
    const size_t rx = rx_.size();
    if (rx >= 128)
        s |= st_rx_128;
    if (rx >= 256)
        s |= st_rx_256;
    if (rx >= 512)
        s |= st_rx_512;
    if (rx == fifo_size)
        s |= st_rx_full;
    if (rx > 0)
        s |= st_rx_not_empty;
    if (tx_room() >= 512)
        s |= st_tx_512;
    s |= tx_.empty() ? st_tx_empty : st_tx_not_empty;
    if (socket_.present())
        s |= st_card_present | (socket_.slot().write_protect ? uint32_t{st_write_protect} : 0u);
    else
        s |= st_card_absent;
    return s;
}

uint32_t SdMaster::read(uint16_t offset) {
    switch (offset) {
    case reg_control:
        return control_;
    case reg_clock:
        return clock_;
    case reg_argument:
        return argument_;
    case reg_command:
        return command_;
    case reg_resp_index:
        return resp_index_;
    case reg_response:
    case reg_response + 4:
    case reg_response + 8:
    case reg_response + 12:
        return response_[(offset - reg_response) / 4];
    case reg_data_timeout:
        return data_timeout_;
    case reg_data_length:
        return data_length_;
    case reg_data_control:
        return data_control_;
    case reg_status:
        socket_.look();
        return status();
    case reg_int_enable:
        return int_enable_;
    case reg_fifo: {
        uint8_t bytes[4] = {};
        // With fewer than 4 bytes in the FIFO, the missing high bytes read as zero, and an empty
        // FIFO reads 0.
        pop_rx(bytes, std::min<size_t>(4, rx_.size()));
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    default:
        // Other aligned offsets inside the block read 0; unaligned offsets and offsets past the
        // block read all ones.
        return offset < block_bytes && offset % 4 == 0 ? 0 : 0xFFFFFFFF;
    }
}

void SdMaster::write(uint16_t offset, uint32_t value) {
    switch (offset) {
    case reg_control:
        control_ = value;
        break;
    case reg_clock:
        clock_ = value;
        break;
    case reg_argument:
        argument_ = value;
        break;
    case reg_command:
        // Writing the command register without cmd_start cancels a command that is still running.
        if (value & cmd_start)
            issue(value);
        else
            cancel_command();
        break;
    case reg_data_timeout:
        data_timeout_ = value;
        break;
    case reg_data_length:
        data_length_ = value;
        break;
    case reg_data_control:
        data_control(value);
        break;
    case reg_int_clear:
        // Only st_latched bits can be cleared here; live levels are recomputed on every status
        // read.
        events_ &= ~(value & st_latched);
        break;
    case reg_int_enable:
        int_enable_ = value;
        break;
    case reg_fifo: {
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 24)};
        // A word that arrives when fewer than 4 bytes of room remain is dropped whole.
        if (tx_room() >= 4)
            push_tx(bytes, 4);
        break;
    }
    default:
        break;
    }
}

// --- commands ---

void SdMaster::issue(uint32_t word) {
    // A new command is ignored while one is running or the bus is stuck, and command_ keeps its
    // old value.
    if (cmd_busy_ || socket_.busy_stuck())
        return;
    const auto index = static_cast<uint8_t>(word & 0x3F);
    const auto kind = static_cast<uint8_t>((word >> 6) & 3);
    command_ = word;
    SdCard* card = socket_.card();
    // app_pending() is read before the card runs the command, so the record shows whether this one
    // was an application command; the CMD55 itself is recorded as standard.
    const bool app = card && card->app_pending();
    socket_.commands.push_back(SdCommandRecord{index, app, argument_, vclock_now_ns()});
    const std::optional<SdFault> fault = socket_.take_fault(index, app);
    // The card hears the command only when it is present, the clock is on and no no_response fault
    // applies. Its state changes at once, even though the reply is delivered later.
    const bool heard =
        card && (clock_ & clk_on) && !(fault && fault->kind == SdFaultKind::no_response);
    std::optional<SdReply> reply;
    if (heard)
        reply = card->command(index, argument_, cycle_ns());
    if (data_command(index)) {
        // A data command resets the block count and halt, and binds a data fault, if there is one,
        // to a block number checked later.
        data_blocks_ = 0;
        rx_halted_ = false;
        data_fault_.reset();
        if (fault && is_data_fault(fault->kind))
            data_fault_ = fault;
    }
    if (fault && fault->kind == SdFaultKind::dma_stuck && on_dma_stuck)
        on_dma_stuck();

    // Kind 0 takes 56 cycles, a short reply 98, a long reply 186 and no reply 112. At 40 ns per
    // cycle a short reply completes after 3920 ns.
    uint64_t cycles = command_cycles;
    if (kind == 0)
        cycles += after_command_cycles;
    else if (reply)
        cycles += response_gap_cycles + (reply->long_form ? 136 : 48);
    else
        cycles += no_response_cycles;
    uint64_t ns = cycles * cycle_ns();
    const bool late = fault && fault->kind == SdFaultKind::late_response;
    if (late)
        ns += fault->delay_ns;

    cmd_busy_ = true;
    const uint64_t serial = ++cmd_serial_;
    const uint64_t generation = socket_.generation();
    cmd_.late = late;
    // If the socket generation changed before the timer fires, the reply is dropped and the
    // command ends as a time-out.
    cmd_.timer = timers_.start_ns(ns, [this, serial, generation, index, kind, reply, fault] {
        finish_command(serial, index, kind,
                       generation == socket_.generation() ? reply : std::nullopt, fault);
    });
    // The first read block is due after the command time plus the 50 µs access time.
    if (card && heard && card->sending_size() && data_command(index))
        schedule_rx(ns + first_access_ns);
}

void SdMaster::finish_command(uint64_t serial, uint8_t index, uint8_t kind,
                              std::optional<SdReply> reply, std::optional<SdFault> fault) {
    // A cancelled command whose timer still fires under a late fault sets its response and events,
    // but does not clear the busy flag of a newer command.
    if (serial == cmd_serial_) {
        cmd_.timer = 0;
        cmd_busy_ = false;
    }
    const bool lost = fault && fault->kind == SdFaultKind::lost_interrupt;
    if (kind != 0 && reply) {
        // A short reply fills word 0 and zeroes the other three.
        response_ = reply->long_form ? reply->words : std::array<uint32_t, 4>{reply->words[0]};
        resp_index_ = reply->index;
        if (fault && fault->kind == SdFaultKind::wrong_echo)
            resp_index_ = (index + 1) & 0x3F;
    }
    if (!lost) {
        if (kind == 0)
            events_ |= st_cmd_sent;
        else if (!reply)
            events_ |= st_cmd_timeout;
        else {
            // An error is set when the reply lacks a valid CRC (as R3 replies do), when a
            // crc_error fault applies, or when kind 3 and a long reply do not go together.
            const bool bad = !reply->valid_crc ||
                             (fault && fault->kind == SdFaultKind::crc_error) ||
                             (kind == 3) != reply->long_form;
            events_ |= st_cmd_done | (bad ? uint32_t{st_cmd_error} : 0u);
        }
    }
    // A write phase that was waiting for the command to finish can start now.
    pump_tx();
}

// A cancelled command's end is dropped, unless a fault makes it come late anyway.
void SdMaster::cancel_command() {
    if (!cmd_busy_)
        return;
    // Under a late fault the timer is kept so that finish_command still runs; the serial bump
    // stops it from touching a newer command's busy flag.
    if (!cmd_.late)
        timers_.cancel(cmd_.timer);
    cmd_.timer = 0;
    ++cmd_serial_;
    cmd_busy_ = false;
}

// --- data phases ---

void SdMaster::data_control(uint32_t value) {
    data_control_ = value;
    // Every write to data control first stops the current phase.
    stop_data();
    if (!(value & dc_start))
        return;
    if ((value & dc_short) && !(value & dc_to_host) && !(value & dc_blocks)) {
        // Transmit flush: what is left in the transmit FIFO goes out on the data lines.
        const size_t n = std::min<size_t>((data_length_ + 3) / 4 * 4, tx_.size());
        tx_.erase(tx_.begin(), tx_.begin() + static_cast<long>(n));
        fifo_changed();
        return;
    }
    // With dc_blocks each block is 512 bytes; otherwise the whole length moves as one block.
    data_ = DataPhase{true, (value & dc_to_host) != 0, data_length_,
                      (value & dc_blocks) ? 512u : data_length_, 0};
    if (data_.length == 0) {
        end_data();
        return;
    }
    if (data_.to_host) {
        restart_timeout();
        if (held_) {
            std::vector<uint8_t> block = std::move(*held_);
            held_.reset();
            deliver(std::move(block));
        }
        // Receiving resumes at once if the card has data waiting.
        schedule_rx(0);
    } else {
        pump_tx();
    }
}

void SdMaster::stop_data() {
    data_.active = false;
    timers_.cancel(timeout_timer_);
    // A block the card is already programming is allowed to finish; a block still on the bus is
    // cancelled and never reaches the card.
    if (tx_in_flight_ && !tx_programming_) {
        timers_.cancel(tx_timer_);
        tx_in_flight_ = false;
    }
    if (held_) {
        held_.reset();
        schedule_rx(0);
    }
}

void SdMaster::end_data() {
    events_ |= st_data_end;
    data_.active = false;
    timers_.cancel(timeout_timer_);
}

void SdMaster::fail_data(uint32_t error) {
    events_ |= error;
    data_.active = false;
    timers_.cancel(timeout_timer_);
}

void SdMaster::restart_timeout() {
    timers_.cancel(timeout_timer_);
    if (!data_.active)
        return;
    // The time-out lasts data_timeout_ bus cycles and restarts after each delivered block.
    timeout_timer_ = timers_.start_ns(uint64_t{data_timeout_} * cycle_ns(), [this] {
        timeout_timer_ = 0;
        if (data_.active)
            fail_data(st_data_timeout);
    });
}

std::optional<SdFaultKind> SdMaster::data_fault_now() const {
    // The fault hits the block whose zero-based number equals the count of blocks already passed,
    // so block 0 means the first block.
    if (data_fault_ && data_fault_->block == data_blocks_)
        return data_fault_->kind;
    return std::nullopt;
}

// --- card to host ---

void SdMaster::schedule_rx(uint64_t lead_ns) {
    SdCard* card = socket_.card();
    // Only one rx timer exists at a time. Nothing is scheduled while a block is held, after a
    // data_timeout fault halted the card, or when the card is not sending.
    if (!card || rx_timer_ || held_ || rx_halted_ || !card->sending_size())
        return;
    // A zero lead uses the two-cycle gap between blocks.
    const uint64_t ns =
        (lead_ns ? lead_ns : between_blocks_cycles * cycle_ns()) + block_ns(card->sending_size());
    const uint64_t generation = socket_.generation();
    rx_timer_ = timers_.start_ns(ns, [this, generation] {
        rx_timer_ = 0;
        if (generation == socket_.generation())
            rx_arrived();
    });
}

void SdMaster::rx_arrived() {
    SdCard* card = socket_.card();
    if (!card || !card->sending_size())
        return;
    const auto fault = data_fault_now();
    // The card stops sending for the rest of this command, and the controller's own timer later
    // reports the time-out.
    if (fault == SdFaultKind::data_timeout) {
        rx_halted_ = true;
        return;
    }
    bool unreadable = false;
    std::vector<uint8_t> block = card->next_block(unreadable);
    // An empty block means the card ran past its end, and no further block is scheduled.
    if (block.empty())
        return;
    ++data_blocks_;
    // A corrupted block still counts and fails the phase, but the next block is scheduled because
    // the card keeps sending.
    if (unreadable || fault == SdFaultKind::data_crc_error || !bus_fits(*card)) {
        if (data_.active && data_.to_host)
            fail_data(st_data_crc);
        schedule_rx(0);
        return;
    }
    deliver(std::move(block));
}

void SdMaster::deliver(std::vector<uint8_t> block) {
    if (!data_.active || !data_.to_host) {
        schedule_rx(0); // nobody takes it: the block is lost
        return;
    }
    // A block of the wrong size fails the phase with a CRC error, for example a status block read
    // while the phase expects 512.
    if (block.size() != data_.block) {
        fail_data(st_data_crc);
        schedule_rx(0);
        return;
    }
    if (fifo_size - rx_.size() < block.size()) {
        // The controller stops the clock until the host makes room.
        held_ = std::move(block);
        timers_.cancel(timeout_timer_);
        return;
    }
    rx_.insert(rx_.end(), block.begin(), block.end());
    data_.moved += static_cast<uint32_t>(block.size());
    // For example, a length of 1024 with 512-byte blocks ends after the second block.
    if (data_.moved >= data_.length)
        end_data();
    else
        restart_timeout();
    fifo_changed();
    schedule_rx(0);
}

void SdMaster::pop_rx(uint8_t* bytes, size_t size) {
    size = std::min(size, rx_.size());
    std::copy_n(rx_.begin(), size, bytes);
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(size));
    if (size)
        fifo_changed();
}

// --- host to card ---

void SdMaster::push_tx(const uint8_t* bytes, size_t size) {
    size = std::min(size, tx_room());
    tx_.insert(tx_.end(), bytes, bytes + size);
    if (size)
        fifo_changed();
}

void SdMaster::pump_tx() {
    SdCard* card = socket_.card();
    // A block is sent only when a whole one sits in the FIFO, the card is in rcv and no command or
    // other block is in progress.
    if (!card || !data_.active || data_.to_host || tx_in_flight_ || cmd_busy_ ||
        !card->receiving() || tx_.size() < data_.block)
        return;
    std::vector<uint8_t> block(tx_.begin(), tx_.begin() + data_.block);
    tx_.erase(tx_.begin(), tx_.begin() + data_.block);
    tx_in_flight_ = true;
    tx_programming_ = false;
    // The block needs the response gap and the CRC status time, 10 cycles, on top of its bus time.
    const uint64_t ns =
        (response_gap_cycles + crc_status_cycles) * cycle_ns() + block_ns(block.size());
    const uint64_t generation = socket_.generation();
    tx_timer_ = timers_.start_ns(ns, [this, generation, block] {
        tx_timer_ = 0;
        if (generation == socket_.generation())
            tx_block_ended(block);
    });
    fifo_changed();
}

void SdMaster::tx_block_ended(const std::vector<uint8_t>& block) {
    SdCard* card = socket_.card();
    const auto fault = data_fault_now();
    ++data_blocks_;
    // The card gets the block only when the bus fits and no crc fault applies; receive_block()
    // returning false is treated the same way.
    if (fault == SdFaultKind::data_crc_error || !bus_fits(*card) || !card->receive_block(block)) {
        // The card answers a negative CRC status and drops the block.
        card->reject_block();
        tx_in_flight_ = false;
        if (data_.active)
            fail_data(st_data_crc);
        return;
    }
    tx_programming_ = true;
    uint64_t busy = program_cycles * cycle_ns();
    if (fault == SdFaultKind::data_timeout) {
        // The busy time is set 1 ms longer than the data time-out, so the restarted time-out timer
        // fires first.
        busy = uint64_t{data_timeout_} * cycle_ns() + VCLOCK_NS_PER_MS;
        restart_timeout();
    }
    const uint64_t generation = socket_.generation();
    const auto size = static_cast<uint32_t>(block.size());
    tx_timer_ = timers_.start_ns(busy, [this, generation, size] {
        tx_timer_ = 0;
        if (generation == socket_.generation())
            tx_programmed(size);
    });
}

void SdMaster::tx_programmed(uint32_t size) {
    // The card always leaves prg here, even after the phase was stopped; bytes are counted only
    // while the phase is still active.
    socket_.card()->programmed();
    tx_in_flight_ = false;
    tx_programming_ = false;
    if (!data_.active)
        return;
    data_.moved += size;
    if (data_.moved >= data_.length)
        end_data();
    else {
        timers_.cancel(timeout_timer_);
        pump_tx();
    }
}

void SdMaster::fifo_changed() {
    // A held block is delivered once the FIFO has room for it; then a pending write is retried and
    // the listener is notified.
    if (held_ && fifo_size - rx_.size() >= held_->size()) {
        std::vector<uint8_t> block = std::move(*held_);
        held_.reset();
        deliver(std::move(block));
    }
    pump_tx();
    if (on_fifo)
        on_fifo();
}

void SdMaster::card_changed() {
    // Only data transfer state is reset. A running command timer and the data phase flags stay as
    // they are, and the generation checks discard their stale results.
    timers_.cancel(rx_timer_);
    timers_.cancel(tx_timer_);
    held_.reset();
    tx_in_flight_ = false;
    tx_programming_ = false;
    rx_halted_ = false;
}

} // namespace card_model
