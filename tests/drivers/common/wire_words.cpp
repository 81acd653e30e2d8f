/*
 * Reference helpers for checking driver output: a bitwise CRC-16 and conversions between bytes and
 * 16-bit words, low byte first.
 */
#include "wire_words.h"

uint16_t reference_crc16(const std::vector<uint8_t>& bytes) {
    uint16_t crc = 0;
    for (uint8_t byte : bytes) {
        // Each byte enters the high half; every bit shifted out of bit 15 folds in 0x1021,
        // starting from zero.
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::vector<uint8_t> bytes_of(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t word : words) {
        bytes.push_back(static_cast<uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    return bytes;
}

std::vector<uint16_t> words_of(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint16_t word = bytes[i];
        // An odd last byte leaves the high half of its word zero.
        if (i + 1 < bytes.size())
            word |= static_cast<uint16_t>(bytes[i + 1] << 8);
        words.push_back(word);
    }
    return words;
}
