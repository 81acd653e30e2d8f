/*
 * Models the card's command channel between the host's FIFO words and the firmware. The host
 * writes a chunk into tx_, and doorbell adds its data words to command_. Once a chunk marked last
 * arrives, run_command executes the command and answer schedules a status frame on the timers
 * after the intake time plus the reply delay. deliver_frame places the frame in rx_, from which
 * read_fifo pops words and the read stream is fed one word per word time. A write-data command
 * then opens a data phase: write_fifo collects chunks until the last one, and finish_data_phase
 * passes the data to accept_data and answers a second status. Queued faults reshape frames and
 * streams, and each transaction is logged in the context.
 */
#include "channel.hpp"

#include "vclock.h"
#include "wire.hpp"

#include <algorithm>

namespace card_model {

namespace {

// A command longer than this many chunks is refused; the host never sends more than one.
constexpr size_t max_command_words = 4 * wire::frame_max_words;
constexpr uint8_t filler_byte = 0xA5;
// Older transactions are dropped from the log once it holds this many.
constexpr size_t max_logged_transactions = 1u << 16;

// A chunk is a header word holding the data count and the last flag, then the data words, then a
// CRC word; a count of 3 makes a 5-word chunk.
size_t chunk_words(const Words& chunk) {
    return (chunk[0] & wire::frame_count_mask) + 2u;
}

bool chunk_complete(const Words& chunk) {
    return !chunk.empty() && chunk.size() == chunk_words(chunk);
}

Words chunk_data(const Words& chunk) {
    return Words(chunk.begin() + 1, chunk.end() - 1);
}

bool chunk_crc_ok(const Words& chunk) {
    return crc16(chunk_data(chunk)) == chunk.back();
}

bool chunk_last(const Words& chunk) {
    return (chunk[0] & wire::frame_last) != 0;
}

// Rounds up to an even count: 5 gives 6, and 4 stays 4.
size_t even(size_t n) {
    return (n + 1) & ~size_t{1};
}

} // namespace

// Ready only with tx_ empty, the previous intake finished and no stuck-clear fault.
bool Channel::tx_ready() const {
    return tx_.empty() && vclock_now_ns() >= intake_until_ns_ &&
           !ctx_.hardware.tx_ready_stuck_clear;
}

bool Channel::rx_empty() const {
    return rx_.empty() && !ctx_.hardware.rx_empty_stuck_clear;
}

// The card is busy with the chunk it takes in for as long as moving its words takes.
void Channel::take_in(size_t words) {
    intake_until_ns_ = vclock_now_ns() + words * ctx_.timing.word_ns;
}

void Channel::write_fifo(uint16_t word) {
    // A word written while the card is still taking in a chunk, or while tx_ is full, is dropped.
    if (vclock_now_ns() < intake_until_ns_ || tx_.size() >= wire::fifo_words)
        return;
    tx_.push_back(word);
    if (phase_ != Phase::awaiting_data)
        return;
    // The header is checked from its first word, before the chunk is complete, so an oversized
    // count is refused as soon as it is seen.
    if ((tx_[0] & wire::frame_count_mask) > wire::frame_max_words) {
        // The card's buffer cannot hold the chunk: it ends the data phase at once.
        ctx_.timers.cancel(data_timer_);
        take_in(tx_.size());
        tx_.clear();
        answer_second_status(wire::status_data_overrun);
    } else if (chunk_complete(tx_)) {
        take_data_chunk();
    }
}

uint16_t Channel::read_fifo() {
    // An empty FIFO reads as 0; each word popped may let the next stream word in.
    if (rx_.empty())
        return 0;
    const uint16_t word = rx_.front();
    rx_.pop_front();
    feed_stream();
    return word;
}

void Channel::reset_fifos() {
    tx_.clear();
    rx_.clear();
    command_.clear();
    stream_.clear();
    ctx_.timers.cancel(feed_timer_);
    endless_stream_ = false;
    // Only a data phase is left here; a frame already scheduled in the answering phase still
    // comes.
    if (phase_ == Phase::awaiting_data) {
        ctx_.timers.cancel(data_timer_);
        phase_ = Phase::idle;
    }
}

void Channel::doorbell() {
    Words chunk;
    chunk.swap(tx_);
    Words just_taken;
    // last_data_chunk_ is cleared on every doorbell, so it can stand in for a command only once.
    just_taken.swap(last_data_chunk_);
    if (chunk.empty()) {
        // The card took the chunk just written for the last chunk of a data phase the host had
        // given up: it was a command.
        chunk.swap(just_taken);
    }
    // Any transaction still in progress is dropped before the new chunk is taken as a command.
    if (phase_ != Phase::idle)
        abandon_transaction();
    if (chunk.empty())
        return;
    take_in(chunk.size());
    if (!take_command_chunk(chunk))
        return;
    // command_ keeps its words across doorbells until a chunk marked last completes the command.
    if (!chunk_last(chunk))
        return;
    Bytes command = to_bytes(command_);
    command_.clear();
    run_command(command);
}

// Adds the chunk's words to the command; false when the chunk was refused (and answered).
bool Channel::take_command_chunk(const Words& chunk) {
    uint16_t refusal = wire::status_ok;
    // The first failing check sets the refusal: a header count of 3 sent as 4 words is an
    // underrun, and as 6 words an overrun.
    if ((chunk[0] & wire::frame_count_mask) > wire::frame_max_words)
        refusal = wire::status_request_too_large;
    else if (chunk.size() < chunk_words(chunk))
        refusal = wire::status_data_underrun;
    else if (chunk.size() > chunk_words(chunk))
        refusal = wire::status_data_overrun;
    else if (!chunk_crc_ok(chunk))
        refusal = wire::status_data_crc_error;
    else if (command_.size() + chunk.size() - 2 > max_command_words)
        refusal = wire::status_request_too_large;
    if (refusal == wire::status_ok) {
        const Words data = chunk_data(chunk);
        command_.insert(command_.end(), data.begin(), data.end());
        return true;
    }
    command_.clear();
    // Logged under code 0xFFFF with no parameters; command_ is emptied so the next chunk starts a
    // new command.
    begin_transaction(0xFFFF, {}, false);
    answer_status(refusal);
    return false;
}

// A refused chunk starts a transaction of its own, without taking the queued faults meant for
// a command.
void Channel::begin_transaction(uint16_t code, const Bytes& params, bool take_faults) {
    code_ = code;
    params_ = params;
    faults_ = TransactionFaults{};
    if (take_faults && !ctx_.queued_faults.empty()) {
        faults_ = ctx_.queued_faults.front();
        ctx_.queued_faults.pop_front();
    }
    data_follows_ = false;
    Transaction t;
    t.command = code;
    t.params = params;
    // At 65536 entries the oldest 32768 are dropped in one erase.
    if (ctx_.transactions.size() >= max_logged_transactions)
        ctx_.transactions.erase(ctx_.transactions.begin(),
                                ctx_.transactions.begin() + max_logged_transactions / 2);
    ctx_.transactions.push_back(t);
}

void Channel::run_command(const Bytes& command) {
    const uint16_t code =
        command.size() >= 2 ? static_cast<uint16_t>(command[0] | command[1] << 8) : 0xFFFF;
    begin_transaction(
        code, command.size() > 2 ? Bytes(command.begin() + 2, command.end()) : Bytes{}, true);
    const Kind kind = command_kind(code_);
    Answer a = execute(ctx_.firmware, code_, params_);
    // A write command that expects no data is accepted at once with empty data, with no data
    // phase.
    if (kind == Kind::write_data && a.status == wire::status_ok && a.data_length == 0)
        a.status = accept_data(ctx_.firmware, code_, params_, {});
    const uint16_t status = faults_.status.value_or(a.status);
    // An injected status replaces the firmware's, so a non-ok injected status also stops the data
    // phase from opening.
    data_follows_ = kind == Kind::write_data && status == wire::status_ok && a.data_length > 0;
    data_expected_ = a.data_length;
    answer(status, a.reply, kind);
}

void Channel::answer(uint16_t status, const Bytes& reply, Kind kind) {
    const Bytes sent = resized_reply(reply);
    final_frame_ = status_frame(status, kind == Kind::short_reply ? sent : Bytes{});
    stream_.clear();
    if (kind == Kind::read_stream && status == wire::status_ok) {
        const Words words = data_stream(sent);
        stream_.assign(words.begin(), words.end());
    }
    // Intermediate statuses precede the status that ends the transaction, never one that opens
    // a data phase.
    intermediates_left_ = data_follows_ ? 0 : faults_.intermediate_frames;
    phase_ = Phase::answering;
    // With frame_never set the transaction ends with no frame, and the host sees no reply.
    if (faults_.frame_never) {
        phase_ = Phase::idle;
        return;
    }
    // The reply follows the card's intake of the chunk that completed the request.
    const uint64_t intake_ns =
        intake_until_ns_ > vclock_now_ns() ? intake_until_ns_ - vclock_now_ns() : 0;
    schedule_frame(intake_ns +
                   faults_.frame_delay_ms.value_or(ctx_.timing.reply_delay_ms) * VCLOCK_NS_PER_MS);
    // Cleared so the injected delay applies to this one frame only.
    faults_.frame_delay_ms.reset();
}

Bytes Channel::resized_reply(Bytes reply) const {
    if (faults_.reply_length_delta < 0) {
        const size_t cut = static_cast<size_t>(-faults_.reply_length_delta);
        // A cut larger than the reply leaves it empty: 10 bytes with a delta of -12 give 0 bytes.
        reply.resize(reply.size() > cut ? reply.size() - cut : 0);
    } else {
        reply.resize(reply.size() + static_cast<size_t>(faults_.reply_length_delta), filler_byte);
    }
    return reply;
}

Words Channel::status_frame(uint16_t status, const Bytes& reply) const {
    // The status is the first data word, followed by the reply's words.
    Words data{status};
    const Words words = to_words(reply);
    data.insert(data.end(), words.begin(), words.end());
    Words frame = make_chunk(data, true);
    if (faults_.frame_header)
        frame.front() = *faults_.frame_header;
    if (faults_.bad_frame_crc)
        frame.back() ^= 0xFFFF;
    return frame;
}

Words Channel::data_stream(const Bytes& data) const {
    std::vector<Words> chunks = split_into_chunks(to_words(data));
    // Fault indexes past the chunk count are ignored.
    if (faults_.bad_stream_chunk && *faults_.bad_stream_chunk < chunks.size())
        chunks[*faults_.bad_stream_chunk].back() ^= 0xFFFF;
    if (faults_.stream_stops_after && *faults_.stream_stops_after < chunks.size())
        chunks.resize(*faults_.stream_stops_after);
    if (faults_.endless_stream)
        chunks.back().front() &= static_cast<uint16_t>(~wire::frame_last);
    Words stream;
    for (const Words& chunk : chunks)
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    return stream;
}

void Channel::schedule_frame(uint64_t delay_ns) {
    ctx_.timers.cancel(frame_timer_);
    frame_timer_ = ctx_.timers.start_ns(delay_ns, [this] { deliver_frame(); });
}

// The next word of the data stream enters after a word time, once the FIFO has room for it.
void Channel::feed_stream() {
    // At most one feed timer runs at a time, and feeding pauses while rx_ is full; read_fifo
    // restarts it.
    if (feed_timer_ || rx_.size() >= wire::fifo_words || (stream_.empty() && !endless_stream_))
        return;
    feed_timer_ = ctx_.timers.start_ns(ctx_.timing.word_ns, [this] {
        feed_timer_ = 0;
        feed_word();
    });
}

void Channel::feed_word() {
    if (stream_.empty() && endless_stream_) {
        // An endless stream keeps producing zero-filled chunks of the maximum size, never marked
        // last.
        const Words chunk = make_chunk(Words(wire::frame_max_words, 0), false);
        stream_.assign(chunk.begin(), chunk.end());
    }
    if (stream_.empty() || rx_.size() >= wire::fifo_words)
        return;
    rx_.push_back(stream_.front());
    stream_.pop_front();
    feed_stream();
}

void Channel::deliver_frame() {
    frame_timer_ = 0;
    last_data_chunk_.clear();
    // Intermediate frames go out first; after each, the next frame waits for reply_ack.
    const bool intermediate = intermediates_left_ > 0;
    const Words frame = intermediate ? status_frame(faults_.intermediate_status, {}) : final_frame_;
    rx_.insert(rx_.end(), frame.begin(), frame.end());
    reply_ready_ = true;
    if (Transaction* t = current())
        t->statuses.push_back(frame.size() > 2 ? frame[1] : 0);
    if (intermediate) {
        --intermediates_left_;
        next_after_ack_ = true;
        return;
    }
    // An endless stream applies only to read-stream commands.
    endless_stream_ = faults_.endless_stream && command_kind(code_) == Kind::read_stream;
    feed_stream();
    if (data_follows_) {
        data_follows_ = false;
        data_.clear();
        data_crc_error_ = false;
        phase_ = Phase::awaiting_data;
        // The data phase ends with the last chunk or, failing that, when this timeout fires.
        data_timer_ = ctx_.timers.start(ctx_.timing.data_phase_timeout_ms,
                                        [this] { data_phase_timed_out(); });
        return;
    }
    phase_ = Phase::idle;
}

void Channel::reply_ack() {
    reply_ready_ = false;
    if (next_after_ack_) {
        next_after_ack_ = false;
        // The frame after an intermediate one comes a full reply delay after the acknowledgement.
        schedule_frame(ctx_.timing.reply_delay_ms * VCLOCK_NS_PER_MS);
    }
}

void Channel::take_data_chunk() {
    Words chunk;
    chunk.swap(tx_);
    take_in(chunk.size());
    // A CRC error is only remembered here; the data is still appended, and the phase runs on to
    // its last chunk.
    if (!chunk_crc_ok(chunk))
        data_crc_error_ = true;
    const Bytes bytes = to_bytes(chunk_data(chunk));
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    if (chunk_last(chunk)) {
        last_data_chunk_ = chunk;
        finish_data_phase();
    }
}

void Channel::finish_data_phase() {
    ctx_.timers.cancel(data_timer_);
    if (Transaction* t = current())
        t->data = data_;
    uint16_t status;
    if (data_crc_error_)
        status = wire::status_data_crc_error;
    else if (data_.size() < even(data_expected_))
        status = wire::status_data_underrun;
    else if (data_.size() > even(data_expected_))
        status = wire::status_data_overrun;
    else
        status = accept_data(ctx_.firmware, code_, params_,
                             Bytes(data_.begin(), data_.begin() + data_expected_));
    answer_second_status(status);
}

void Channel::data_phase_timed_out() {
    // The timer has fired, so its id is cleared before anything else can cancel it.
    data_timer_ = 0;
    if (Transaction* t = current())
        t->data = data_;
    // Words of an unfinished chunk are discarded.
    tx_.clear();
    answer_second_status(wire::status_data_timeout);
}

// The status after a data phase takes the faults meant for it.
void Channel::answer_second_status(uint16_t status) {
    // frame_delay_ms and frame_never now take the second status's own faults, which answer then
    // applies.
    faults_.frame_delay_ms = faults_.second_frame_delay_ms;
    faults_.frame_never = faults_.second_frame_never;
    answer_status(faults_.second_status.value_or(status));
}

void Channel::abandon_transaction() {
    ctx_.timers.cancel(frame_timer_);
    ctx_.timers.cancel(data_timer_);
    ctx_.timers.cancel(feed_timer_);
    // command_ is left alone, so a command built over several doorbells survives an abandoned
    // transaction.
    intermediates_left_ = 0;
    next_after_ack_ = false;
    data_follows_ = false;
    stream_.clear();
    phase_ = Phase::idle;
}

} // namespace card_model
