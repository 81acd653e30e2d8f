// A stand-in for the command channel's three transactions: it records what a card command sent
// and answers with what the test scripted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fake_channel {

enum class Kind { short_cmd, read_cmd, write_cmd };

struct Call {
    Kind kind;
    uint16_t code;
    std::vector<uint8_t> params;
    std::vector<uint8_t> data;  // the data phase of a write
    std::size_t reply_room = 0; // reply length offered (short) or data length (read)
};

struct Answer {
    int result = 0; // the transaction's result
    uint16_t status = 0;
    std::vector<uint8_t> reply; // reply data (short) or stream bytes (read)
};

void reset(const Answer& answer);
const std::vector<Call>& calls();

} // namespace fake_channel
