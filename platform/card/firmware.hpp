// The firmware behind the command channel: one handler per command code.
#pragma once

#include "card_state.hpp"

#include <cstddef>
#include <cstdint>

namespace card_model {

enum class Kind { short_reply, read_stream, write_data };

struct Answer {
    uint16_t status = 0;
    Bytes reply;            // in the status frame (short) or as the data stream (read)
    size_t data_length = 0; // bytes of the data phase a write command waits for
};

// How the command's answer travels; an unknown code is a short command.
Kind command_kind(uint16_t code);

Answer execute(Firmware& fw, uint16_t code, const Bytes& params);

// The status after the data phase of a write command that execute accepted.
uint16_t accept_data(Firmware& fw, uint16_t code, const Bytes& params, const Bytes& data);

} // namespace card_model
