// Words and CRCs of the command channel as the tests compute them, independently of the
// drivers' own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-16/XMODEM, bit by bit.
uint16_t reference_crc16(const std::vector<uint8_t>& bytes);

// Bytes of words, low byte first.
std::vector<uint8_t> bytes_of(const std::vector<uint16_t>& words);

// Words of bytes, an odd tail zero-extended.
std::vector<uint16_t> words_of(const std::vector<uint8_t>& bytes);
