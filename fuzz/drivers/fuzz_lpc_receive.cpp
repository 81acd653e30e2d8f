// What the card puts into the receive FIFO is outside input: status frames and data streams of
// any shape must never make the framing store outside the caller's buffer or read on forever.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "tvrl_framing.h"

namespace {

struct Fifo {
    std::deque<uint16_t> words;
};

int pop(void* ctx, uint16_t* word) {
    auto& fifo = static_cast<Fifo*>(ctx)->words;
    if (fifo.empty())
        return -1;
    *word = fifo.front();
    fifo.pop_front();
    return 0;
}

int ready(void*) {
    return 0;
}

void ignore_word(void*, uint16_t) {}

void ignore_line(void*, const char*, unsigned, unsigned) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes choose the caller's buffer length; the rest is the FIFO's content.
    const size_t len = (data[0] | data[1] << 8) % 1200;
    Fifo fifo;
    for (size_t i = 2; i + 1 < size; i += 2)
        fifo.words.push_back(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
    const lpc_link link{&fifo, ready, ignore_word, ignore_word, pop, pop, ready, ignore_line};

    uint16_t frame[LPC_FRAME_MAX_WORDS];
    const int words = lpc_read_status_frame(&link, frame);
    if (words > LPC_FRAME_MAX_WORDS)
        __builtin_trap();

    std::vector<uint8_t> buffer(len); // exact size: a store past it is caught
    size_t stored = 0;
    const int result = lpc_read_data_stream(&link, buffer.data(), buffer.size(), &stored);
    if (stored > len || result > 0 || result < -4)
        __builtin_trap();
    return 0;
}
