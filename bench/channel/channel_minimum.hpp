// The fewest register accesses a command-channel transaction can make, step by step as the
// channel's protocol has them, and the report of a driver's counts against them.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// What a transaction moves: the command's bytes (code and parameters), the reply bytes in its
// status frame, the bytes of a write's data phase and of a read's data stream.
struct ChannelShape {
    std::string name;
    size_t command_bytes = 2;
    size_t reply_bytes = 0;
    size_t data_phase_bytes = 0;
    size_t stream_bytes = 0;
};

// How the minimum is made up, in words, for the benchmark's output.
std::string channel_minimum_derivation();

size_t channel_minimum(const ChannelShape& shape);

// Reports a driver's count for the transaction beside its minimum; the goal is 1.05x at most.
void report_channel_accesses(const std::string& driver, const ChannelShape& shape, size_t accesses);

} // namespace bench
