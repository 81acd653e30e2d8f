/*
 * Packs bytes into 16-bit little-endian words with a CRC and drives the card's FIFO and status
 * registers to send commands and collect replies. A command goes out as chunks of at most 62 words
 * through write_chunks. Each chunk starts with a count word whose bit 15 marks the last chunk, and
 * ends with the CRC of its words. wait_frame reads a reply frame once the reply-ready bit is up,
 * then acknowledges it. short_command flushes, sends and reads one frame; read_command and
 * write_command go on to a data stream only after an intact reply with status 0, and every wait
 * polls the status while advancing the virtual clock.
 */
#include "host.hpp"

#include "vclock.h"

#include <algorithm>

namespace host {

// Swaps the two halves of the running value for each byte and folds the byte in with shifts, so no
// bit loop or table is needed. An empty input returns c unchanged, which lets a caller chain calls
// over several pieces.
uint16_t crc16(uint16_t c, const Bytes& bytes) {
    for (uint8_t b : bytes) {
        c = static_cast<uint16_t>(c >> 8 | c << 8);
        c ^= b;
        c ^= static_cast<uint16_t>((c & 0xFF) >> 4);
        c ^= static_cast<uint16_t>(c << 12);
        c ^= static_cast<uint16_t>((c & 0xFF) << 5);
    }
    return c;
}

// Packs bytes two at a time, the even byte low: {0x01, 0x02, 0x03} gives {0x0201, 0x0003}. An odd
// last byte gets a zero high byte.
Words to_words(const Bytes& bytes) {
    Words w((bytes.size() + 1) / 2, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        w[i / 2] |= static_cast<uint16_t>(bytes[i] << (8 * (i % 2)));
    return w;
}

// Low byte first, the inverse of to_words; the result always has an even length, so a padding byte
// from to_words comes back as a trailing zero.
Bytes to_bytes(const Words& words) {
    Bytes b;
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

Bytes u16le(uint16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The CRC covers only the payload words, never the header word.
bool Frame::crc_ok() const {
    return crc16(0, to_bytes(words)) == crc;
}

// Drops the first word's two bytes, which status() reads as the reply status; a frame of one word
// or none gives an empty reply.
Bytes Frame::reply() const {
    Bytes all = to_bytes(words);
    return all.size() > 2 ? Bytes(all.begin() + 2, all.end()) : Bytes{};
}

// Checks before sleeping, so a limit of 0 is a single check with no clock movement, and a limit of
// n makes n+1 checks spread over n ms.
bool Host::wait_for(uint16_t bit, bool set, uint32_t limit_ms) {
    for (uint32_t waited = 0;; ++waited) {
        if (((status() & bit) != 0) == set)
            return true;
        if (waited == limit_ms)
            return false;
        vclock_sleep_ns(VCLOCK_NS_PER_MS);
    }
}

// Each chunk waits for tx-ready, but the wait's result is not checked, so after 1000 ms the chunk
// is written anyway. For 130 words the chunks hold 62, 62 and 6 words, and only the third count
// word has bit 15 set. An empty input writes nothing, not even a header.
void Host::write_chunks(const Bytes& bytes, bool doorbell) {
    const Words words = to_words(bytes);
    for (size_t start = 0; start < words.size(); start += 62) {
        wait_for(st_tx_ready, true, 1000);
        const size_t n = std::min<size_t>(62, words.size() - start);
        const bool last = start + n == words.size();
        const Words chunk(words.begin() + start, words.begin() + start + n);
        card_ctrl_write16(card_, reg_fifo, static_cast<uint16_t>(n | (last ? 0x8000 : 0)));
        for (uint16_t w : chunk)
            card_ctrl_write16(card_, reg_fifo, w);
        card_ctrl_write16(card_, reg_fifo, crc16(0, to_bytes(chunk)));
        // A command rings the doorbell after every chunk; the data stream of write_command passes
        // false and rings none.
        if (doorbell)
            card_ctrl_write16(card_, reg_status, ctl_doorbell);
    }
}

std::optional<uint16_t> Host::read_word(uint32_t limit_ms) {
    if (!wait_for(st_rx_empty, false, limit_ms))
        return std::nullopt;
    return card_ctrl_read16(card_, reg_fifo);
}

// After the ready bit, read_word(0) checks each word once without waiting, because the whole frame
// is expected to be queued already; any missing word ends the read at once. The count field is
// capped at 62 words.
std::optional<Frame> Host::wait_frame(uint32_t limit_ms) {
    if (!wait_for(st_reply_ready, true, limit_ms))
        return std::nullopt;
    Frame f;
    const auto header = read_word(0);
    if (!header)
        return std::nullopt;
    f.header = *header;
    const size_t n = std::min<size_t>(*header & 0x7FFF, 62);
    for (size_t i = 0; i < n; ++i) {
        const auto w = read_word(0);
        if (!w)
            return std::nullopt;
        f.words.push_back(*w);
    }
    const auto crc = read_word(0);
    // The ack goes out once the header and words were read, even if the CRC word is missing, so
    // the card's reply state is released before the failure is returned.
    card_ctrl_write16(card_, reg_status, ctl_reply_ack);
    if (!crc)
        return std::nullopt;
    f.crc = *crc;
    return f;
}

// Unlike wait_frame there is no ready bit to wait for and no ack, each word may wait up to
// limit_ms, and the count is not capped.
std::optional<Frame> Host::read_chunk(uint32_t limit_ms) {
    Frame f;
    const auto header = read_word(limit_ms);
    if (!header)
        return std::nullopt;
    f.header = *header;
    for (size_t i = 0; i < (*header & 0x7FFFu); ++i) {
        const auto w = read_word(limit_ms);
        if (!w)
            return std::nullopt;
        f.words.push_back(*w);
    }
    const auto crc = read_word(limit_ms);
    if (!crc)
        return std::nullopt;
    f.crc = *crc;
    return f;
}

// Drains stale words from the receive side, then resets the FIFO if the transmit side is not
// ready, so a new command starts on empty queues.
void Host::flush() {
    while (!(status() & st_rx_empty))
        card_ctrl_read16(card_, reg_fifo);
    if (!(status() & st_tx_ready))
        card_ctrl_write16(card_, reg_status, ctl_fifo_reset);
}

// If no frame arrives, ok stays false and frames stays empty. A frame with no words gives status
// 0xFFFF through Frame::status.
Result Host::short_command(uint16_t code, const Bytes& params) {
    Result r;
    flush();
    send_command(code, params);
    const auto frame = wait_frame();
    if (!frame)
        return r;
    r.frames.push_back(*frame);
    r.status = frame->status();
    r.data = frame->reply();
    r.ok = frame->crc_ok();
    return r;
}

// r.data starts with the first reply's bytes and grows chunk by chunk until a header has bit 15
// set. A lost or corrupt chunk sets ok false but keeps what was gathered.
Result Host::read_command(uint16_t code, const Bytes& params) {
    Result r = short_command(code, params);
    if (!r.ok || r.status != 0)
        return r;
    for (;;) {
        const auto chunk = read_chunk();
        if (!chunk || !chunk->crc_ok()) {
            r.ok = false;
            return r;
        }
        r.frames.push_back(*chunk);
        const Bytes bytes = to_bytes(chunk->words);
        r.data.insert(r.data.end(), bytes.begin(), bytes.end());
        if (chunk->header & 0x8000)
            return r;
    }
}

// The first frame answers the command. The data then goes out with no doorbells, and a second
// frame gives the outcome, whose status replaces the first. Afterwards frames holds both frames
// and r.data still holds the first reply.
Result Host::write_command(uint16_t code, const Bytes& params, const Bytes& data) {
    Result r = short_command(code, params);
    if (!r.ok || r.status != 0)
        return r;
    write_chunks(data, false);
    const auto frame = wait_frame();
    r.ok = frame && frame->crc_ok();
    if (frame) {
        r.frames.push_back(*frame);
        r.status = frame->status();
    }
    return r;
}

} // namespace host
