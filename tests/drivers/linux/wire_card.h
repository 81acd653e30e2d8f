// A card's control block reduced to its command channel, for channel tests: it takes the
// host's chunks apart, hands each complete transfer to the test's script, and offers what
// the script puts into its receive FIFO. It sits on the port bus where the driver's
// accessors reach it.
#pragma once

#include "wire_words.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct WireCard {
    static constexpr unsigned long kPortBase = 0xC000;

    // One complete transfer from the host.
    struct Transfer {
        std::vector<uint16_t> headers;
        std::vector<uint8_t> bytes; // the words' bytes, low byte first, pads included
        bool crc_ok = true;
        bool command = false; // rang doorbells
    };

    WireCard();
    ~WireCard();

    // Queues a status frame (header with its word count, words, CRC) and raises reply-ready.
    void reply(const std::vector<uint16_t>& words);
    // Queues one chunk of a data stream.
    void stream_chunk(const std::vector<uint16_t>& words, bool last);
    // Queues raw words, e.g. a damaged frame.
    void push(const std::vector<uint16_t>& words) {
        rx.insert(rx.end(), words.begin(), words.end());
    }

    // Called for each complete transfer: commands at their last doorbell, data phases
    // (while expect_data is set) at their last chunk.
    std::function<void(WireCard&, const Transfer&)> on_transfer;
    bool expect_data = false;

    // Status frames that follow, one after each acknowledgement of the frame before.
    std::deque<std::vector<uint16_t>> after_ack;

    std::deque<uint16_t> rx;
    std::vector<Transfer> transfers;
    std::vector<std::pair<uint16_t, uint16_t>> writes; // every register write but FIFO words
    bool tx_ready = true;
    bool reset_readies_tx = true; // a FIFO reset frees a stuck transmit FIFO
    bool reply_ready = false;
    uint64_t fifo_read_ns = 0;                   // virtual time one FIFO read costs
    std::function<void(WireCard&)> on_fifo_read; // refills an endless FIFO
    unsigned fifo_reads = 0;

private:
    static uint32_t bus_read(void* ctx, uint32_t offset, unsigned width);
    static void bus_write(void* ctx, uint32_t offset, uint32_t value, unsigned width);
    uint32_t read(uint32_t offset);
    void write(uint32_t offset, uint16_t value);
    void take_word(uint16_t word);
    void finish(bool command);

    Transfer current_;
    std::vector<uint16_t> chunk_words_;
    int chunk_left_ = -1; // words still due in the chunk, -1 before its header
    uint16_t chunk_header_ = 0;
    bool last_chunk_done_ = false;
};
