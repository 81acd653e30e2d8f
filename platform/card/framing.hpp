// The card's side of the chunk format: CRC-16 (polynomial 0x1021, initial value 0, no
// reflection), byte buffers carried as little-endian words, and the chunks of a transfer.
#pragma once

#include "card_state.hpp"

#include <cstdint>
#include <vector>

namespace card_model {

using Words = std::vector<uint16_t>;

uint16_t crc16(const Words& words);

// Two bytes per word, low byte first; an odd buffer ends in a word whose high byte is 0.
Words to_words(const Bytes& bytes);
Bytes to_bytes(const Words& words);

// Header, words and CRC of one chunk.
Words make_chunk(const Words& data, bool last);

// The chunks of a transfer: 62 words in every chunk but the last, which has the last bit; an
// empty transfer is one empty last chunk.
std::vector<Words> split_into_chunks(const Words& data);

} // namespace card_model
