/*
 * Plays the control block on 64 I/O ports from kPortBase. Words written to the FIFO are parsed as
 * chunks: a header holding the word count, that many data words, then a CRC word. Chunks gather
 * into one transfer, which ends as data once the last chunk is in while expect_data is set, or as
 * a command when the doorbell follows the last chunk. Replies are queued for reading as header,
 * words and CRC, and reply_ready holds until REPLY_ACK, which also queues the next after_ack
 * reply.
 */
#include "wire_card.h"

#include "lsim/io_bus.h"
#include "tvrl_lpc.h"
#include "tvrl_regs.h"
#include "vclock.h"

#include <stdexcept>

WireCard::WireCard() {
    const lsim_io_handler handler{bus_read, bus_write, this};
    // Throws if the ports are already mapped, so two cards cannot share the base.
    if (lsim_io_map_ports(kPortBase, 64, &handler) != 0)
        throw std::runtime_error("control block ports taken");
}

WireCard::~WireCard() {
    lsim_io_unmap_ports(kPortBase);
}

uint32_t WireCard::bus_read(void* ctx, uint32_t offset, unsigned) {
    return static_cast<WireCard*>(ctx)->read(offset);
}

void WireCard::bus_write(void* ctx, uint32_t offset, uint32_t value, unsigned) {
    static_cast<WireCard*>(ctx)->write(offset, static_cast<uint16_t>(value));
}

uint32_t WireCard::read(uint32_t offset) {
    if (offset == FPGA_REG_STATUS) {
        uint16_t status = 0;
        if (tx_ready)
            status |= FPGA_ST_TX_READY;
        if (rx.empty())
            status |= FPGA_ST_RX_EMPTY;
        if (reply_ready)
            status |= FPGA_ST_REPLY_READY;
        return status;
    }
    if (offset != FPGA_REG_FIFO)
        return 0;
    // Each FIFO read is counted and may cost fifo_read_ns of virtual time. The hook runs before a
    // word is taken, so it can still queue words, and an empty queue reads as 0xFFFF.
    ++fifo_reads;
    if (fifo_read_ns)
        vclock_advance_ns(fifo_read_ns);
    if (on_fifo_read)
        on_fifo_read(*this);
    if (rx.empty())
        return 0xFFFF;
    const uint16_t word = rx.front();
    rx.pop_front();
    return word;
}

void WireCard::write(uint32_t offset, uint16_t value) {
    if (offset == FPGA_REG_FIFO) {
        take_word(value);
        return;
    }
    // FIFO data is never logged in writes, but every other write is. REPLY_ACK clears reply_ready
    // at any offset, yet plays the next queued reply only at the status offset.
    writes.emplace_back(static_cast<uint16_t>(offset), value);
    if (value == FPGA_CTL_REPLY_ACK) {
        reply_ready = false;
        if (offset == FPGA_REG_STATUS && !after_ack.empty()) {
            reply(after_ack.front());
            after_ack.pop_front();
        }
    }
    if (offset != FPGA_REG_STATUS)
        return;
    if (value == FPGA_CTL_FIFO_RESET && reset_readies_tx)
        tx_ready = true;
    if (value == FPGA_CTL_DOORBELL && last_chunk_done_)
        finish(true);
}

void WireCard::take_word(uint16_t word) {
    // A negative count means the next word is a header. Its count says how many data words follow,
    // and the word after them is taken as the CRC.
    if (chunk_left_ < 0) {
        chunk_header_ = word;
        chunk_left_ = word & LPC_FRAME_COUNT_MASK;
        current_.headers.push_back(word);
        chunk_words_.clear();
        last_chunk_done_ = false;
        return;
    }
    if (chunk_left_ > 0) {
        chunk_words_.push_back(word);
        --chunk_left_;
        return;
    }
    // The CRC word ends the chunk.
    const std::vector<uint8_t> bytes = bytes_of(chunk_words_);
    // Once one chunk's CRC fails, crc_ok stays false for the whole transfer.
    current_.crc_ok = current_.crc_ok && reference_crc16(bytes) == word;
    current_.bytes.insert(current_.bytes.end(), bytes.begin(), bytes.end());
    chunk_left_ = -1;
    if (chunk_header_ & LPC_FRAME_LAST) {
        last_chunk_done_ = true;
        if (expect_data)
            finish(false);
    }
}

void WireCard::finish(bool command) {
    current_.command = command;
    last_chunk_done_ = false;
    if (!command)
        expect_data = false;
    transfers.push_back(current_);
    current_ = Transfer{};
    if (on_transfer)
        on_transfer(*this, transfers.back());
}

void WireCard::reply(const std::vector<uint16_t>& words) {
    rx.push_back(static_cast<uint16_t>(words.size() | LPC_FRAME_LAST));
    push(words);
    rx.push_back(reference_crc16(bytes_of(words)));
    reply_ready = true;
}

void WireCard::stream_chunk(const std::vector<uint16_t>& words, bool last) {
    rx.push_back(static_cast<uint16_t>(words.size() | (last ? LPC_FRAME_LAST : 0)));
    push(words);
    rx.push_back(reference_crc16(bytes_of(words)));
}
