// A command channel link over plain containers: what the framing writes is
// recorded, what it reads comes from a queue.
#pragma once

#include "tvrl_framing.h"
#include "wire_words.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FakeLink {
    static constexpr uint32_t kControl = 0x10000; // marks a control word in wire

    std::vector<uint32_t> wire;   // FIFO words, and control words | kControl
    std::deque<uint16_t> rx;      // what the card has put into the receive FIFO
    std::vector<std::string> log; // formatted log lines
    int tx_ready_left = 1 << 30;  // successful transmit waits before a time-out
    int chunks_left = 1 << 30;    // stream chunks before the stream limit
    unsigned blocking_reads = 0;
    unsigned nonblocking_reads = 0;

    lpc_link link();
};

// A chunk as the card would put it into the receive FIFO.
std::vector<uint16_t> chunk(uint16_t header, const std::vector<uint16_t>& words);
