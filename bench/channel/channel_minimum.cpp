#include "channel_minimum.hpp"

#include "bench_report.hpp"

namespace bench {

namespace {

constexpr size_t chunk_words = 62;

size_t words_of(size_t bytes) {
    return (bytes + 1) / 2;
}

size_t chunks_of(size_t words) {
    return (words + chunk_words - 1) / chunk_words;
}

// A transfer to the card: per chunk a transmit-ready read, the header, the words, the CRC and,
// for a command, a doorbell.
size_t sent(size_t bytes, bool doorbell) {
    const size_t words = words_of(bytes);
    const size_t chunks = chunks_of(words);
    return chunks * (doorbell ? 4 : 3) + words;
}

// A status frame: the reply-ready read (its receive-empty bit also clears the header's read),
// the header, a receive-empty read and a FIFO read for the status word, each reply word and the
// CRC, then the acknowledgement.
size_t status_frame(size_t reply_bytes) {
    const size_t words = 1 + words_of(reply_bytes);
    return 2 + 2 * (words + 1) + 1;
}

// A data stream: a receive-empty read and a FIFO read for every header, word and CRC.
size_t stream(size_t bytes) {
    const size_t words = words_of(bytes);
    return 2 * (words + 2 * chunks_of(words));
}

} // namespace

std::string channel_minimum_derivation() {
    return "one status read opens the transaction (receive FIFO empty, transmit FIFO ready for "
           "the first chunk, no stale status frame); each further chunk sent: a transmit-ready "
           "read; each chunk: header, words and CRC written, and a doorbell after a command's "
           "chunk; each status frame: the reply-ready read, the header, a receive-empty read "
           "and a FIFO read for every word and the CRC, and the acknowledgement; each word, "
           "header and CRC of a data stream: a receive-empty read and a FIFO read";
}

size_t channel_minimum(const ChannelShape& shape) {
    // The opening status read stands in for the first chunk's transmit-ready read.
    size_t count = sent(shape.command_bytes, true) + status_frame(shape.reply_bytes);
    if (shape.data_phase_bytes)
        count += sent(shape.data_phase_bytes, false) + status_frame(0);
    if (shape.stream_bytes)
        count += stream(shape.stream_bytes);
    return count;
}

void report_channel_accesses(const std::string& driver, const ChannelShape& shape,
                             size_t accesses) {
    const size_t minimum = channel_minimum(shape);
    const double ratio = static_cast<double>(accesses) / static_cast<double>(minimum);
    report(driver + ", " + shape.name,
           std::to_string(accesses) + " accesses, minimum " + std::to_string(minimum) + ", " +
               figure(ratio, "x"),
           "at most 1.05x", ratio <= 1.05);
}

} // namespace bench
