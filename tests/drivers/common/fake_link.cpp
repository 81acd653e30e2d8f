/*
 * Implements the lpc_link callbacks over the FakeLink passed as context. Writes append to wire,
 * with control words marked by kControl, and reads pop rx. Two countdowns make transmit waits time
 * out and streams expire.
 */
#include "fake_link.h"

#include <cstdio>

namespace {

FakeLink& self(void* ctx) {
    return *static_cast<FakeLink*>(ctx);
}

// The post-decrement makes it succeed tx_ready_left times, then return -1 on every later call.
int wait_tx_ready(void* ctx) {
    return self(ctx).tx_ready_left-- > 0 ? 0 : -1;
}

void write_fifo(void* ctx, uint16_t word) {
    self(ctx).wire.push_back(word);
}

void write_ctl(void* ctx, uint16_t ctl) {
    self(ctx).wire.push_back(FakeLink::kControl | ctl);
}

// Both read kinds pop the same queue and differ only in their counters. An empty queue returns -1.
int pop(FakeLink& link, uint16_t* word) {
    if (link.rx.empty())
        return -1;
    *word = link.rx.front();
    link.rx.pop_front();
    return 0;
}

int read_fifo_nb(void* ctx, uint16_t* word) {
    ++self(ctx).nonblocking_reads;
    return pop(self(ctx), word);
}

int read_fifo(void* ctx, uint16_t* word) {
    ++self(ctx).blocking_reads;
    return pop(self(ctx), word);
}

// Reports not expired for chunks_left calls, then 1 on every call after.
int stream_expired(void* ctx) {
    return self(ctx).chunks_left-- > 0 ? 0 : 1;
}

void log_line(void* ctx, const char* fmt, unsigned a, unsigned b) {
    char line[256];
    std::snprintf(line, sizeof(line), fmt, a, b);
    self(ctx).log.emplace_back(line);
}

} // namespace

// The aggregate order must match lpc_link's member order.
lpc_link FakeLink::link() {
    return lpc_link{this,         wait_tx_ready, write_fifo,     write_ctl,
                    read_fifo_nb, read_fifo,     stream_expired, log_line};
}

std::vector<uint16_t> chunk(uint16_t header, const std::vector<uint16_t>& words) {
    std::vector<uint16_t> out{header};
    out.insert(out.end(), words.begin(), words.end());
    // The CRC covers the bytes of the words but not the header.
    out.push_back(reference_crc16(bytes_of(words)));
    return out;
}
