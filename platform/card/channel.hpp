// The card's side of the command channel. Each FIFO holds one chunk. The card takes a command
// chunk from the transmit FIFO on each doorbell, and a data phase's chunk once it is complete,
// one word per word time, with TX_READY clear meanwhile; words the host writes into a full or
// busy FIFO are lost. A status frame is whole in the receive FIFO when REPLY_READY rises; a data
// stream behind it enters one word per word time while the FIFO has room.
#pragma once

#include "card_state.hpp"
#include "firmware.hpp"
#include "framing.hpp"
#include "timers.hpp"

#include <deque>

namespace card_model {

struct ChannelContext {
    Firmware& firmware;
    const ChannelTiming& timing;
    const HardwareFaults& hardware;
    std::deque<TransactionFaults>& queued_faults;
    std::vector<Transaction>& transactions;
    Timers& timers;
};

class Channel {
public:
    explicit Channel(ChannelContext context) : ctx_(context) {}

    void write_fifo(uint16_t word);
    uint16_t read_fifo();
    void doorbell();
    void reply_ack();
    void reset_fifos();

    bool tx_ready() const;
    bool rx_empty() const;
    bool reply_ready() const { return reply_ready_; }

private:
    enum class Phase { idle, answering, awaiting_data };

    bool take_command_chunk(const Words& chunk);
    void begin_transaction(uint16_t code, const Bytes& params, bool take_faults);
    void run_command(const Bytes& command);
    void answer(uint16_t status, const Bytes& reply, Kind kind);
    void answer_status(uint16_t status) { answer(status, {}, Kind::short_reply); }
    void take_data_chunk();
    void finish_data_phase();
    void data_phase_timed_out();
    void answer_second_status(uint16_t status);
    void abandon_transaction();
    void schedule_frame(uint64_t delay_ns);
    void take_in(size_t words);
    void feed_stream();
    void feed_word();
    void deliver_frame();
    Words status_frame(uint16_t status, const Bytes& reply) const;
    Words data_stream(const Bytes& data) const;
    Bytes resized_reply(Bytes reply) const;
    // The transaction being answered, unless a test has cleared the log since it began.
    Transaction* current() {
        return ctx_.transactions.empty() ? nullptr : &ctx_.transactions.back();
    }

    ChannelContext ctx_;
    Words tx_;
    std::deque<uint16_t> rx_;
    bool reply_ready_ = false;
    Phase phase_ = Phase::idle;
    Words command_; // data words of the command's chunks so far

    // The transaction being answered.
    uint16_t code_ = 0;
    Bytes params_;
    TransactionFaults faults_;
    unsigned intermediates_left_ = 0;
    Words final_frame_;
    std::deque<uint16_t> stream_; // words of the data stream not yet in the receive FIFO
    uint64_t feed_timer_ = 0;
    uint64_t intake_until_ns_ = 0; // the card is taking in a chunk until then
    bool endless_stream_ = false;
    bool data_follows_ = false; // the final frame opens a data phase
    bool next_after_ack_ = false;
    uint64_t frame_timer_ = 0;

    // The data phase of a write command.
    size_t data_expected_ = 0;
    Bytes data_;
    bool data_crc_error_ = false;
    Words last_data_chunk_;
    uint64_t data_timer_ = 0;
};

} // namespace card_model
