/*
 * Builds and reads the card's chunk format: crc_byte feeds one byte into a CRC-16 most significant
 * bit first, and crc16 runs it over each word's low byte, then its high byte. to_words and
 * to_bytes convert between byte buffers and little-endian words. make_chunk wraps one piece of
 * data in a header word and a trailing CRC, and split_into_chunks cuts a whole transfer into
 * pieces of at most wire::frame_max_words words, marking the final one.
 */
#include "framing.hpp"

#include "wire.hpp"

#include <algorithm>

namespace card_model {

namespace {

uint16_t crc_byte(uint16_t crc, uint8_t byte) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    return crc;
}

} // namespace

uint16_t crc16(const Words& words) {
    uint16_t crc = 0;
    for (uint16_t w : words) {
        crc = crc_byte(crc, static_cast<uint8_t>(w & 0xFF));
        // The low byte goes in before the high one, so the CRC covers the same byte order that
        // to_bytes lays out.
        crc = crc_byte(crc, static_cast<uint8_t>(w >> 8));
    }
    return crc;
}

Words to_words(const Bytes& bytes) {
    // Rounds up: 3 bytes give 2 words, and the second word's high byte stays 0.
    Words words((bytes.size() + 1) / 2, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        words[i / 2] |= static_cast<uint16_t>(bytes[i] << (i % 2 ? 8 : 0));
    return words;
}

Bytes to_bytes(const Words& words) {
    Bytes bytes;
    bytes.reserve(words.size() * 2);
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

Words make_chunk(const Words& data, bool last) {
    Words chunk;
    chunk.reserve(data.size() + 2);
    // The data word count and the last flag share this header word.
    chunk.push_back(static_cast<uint16_t>(data.size() | (last ? wire::frame_last : 0)));
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.push_back(crc16(data));
    return chunk;
}

std::vector<Words> split_into_chunks(const Words& data) {
    std::vector<Words> chunks;
    size_t start = 0;
    // do/while so that empty data still yields one chunk: n is 0, start + n equals the size, so
    // that chunk is marked last.
    do {
        const size_t n = std::min(wire::frame_max_words, data.size() - start);
        const bool last = start + n == data.size();
        chunks.push_back(make_chunk(Words(data.begin() + start, data.begin() + start + n), last));
        start += n;
    } while (start < data.size());
    return chunks;
}

} // namespace card_model
