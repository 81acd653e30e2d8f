// Control requests with arbitrary codes, sizes and bytes reach the tavrel driver over a card
// whose answers the input also chooses. Every request must complete, and nothing may be read
// or written outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../card/fuzz_input.hpp"

#include "card_model.h"
#include "card_state.hpp"
#include "wdm_host.h"

namespace {

// Input and output lengths are taken modulo this, so each buffer holds 0 to 2047 bytes.
constexpr uint32_t max_buffer = 2048;
constexpr int32_t status_pending = 0x103;

struct card* started_card() {
    // Built once per process: every input runs against the same started card, so only the faults
    // each input queues and the logs cleared after it differ between runs.
    static struct card* card = [] {
        struct card* c = card_create();
        if (wdm_host_start(c) != 0)
            std::abort();
        return c;
    }();
    return card;
}

card_model::TransactionFaults faults_from(FuzzInput& in) {
    card_model::TransactionFaults f;
    const uint8_t flags = in.byte();
    // Read whatever the flags say, so the bytes after it always sit at the same place; this one
    // value feeds status, second_status and the frame_never test.
    const uint16_t value = in.u16();
    if (flags & 0x01)
        f.status = value;
    if (flags & 0x02)
        f.frame_header = in.u16();
    if (flags & 0x04)
        f.bad_frame_crc = true;
    if (flags & 0x08)
        f.bad_stream_chunk = in.byte() % 10;
    if (flags & 0x10)
        f.stream_stops_after = in.byte() % 10;
    if (flags & 0x20)
        f.reply_length_delta = static_cast<int8_t>(in.byte());
    if (flags & 0x40)
        f.second_status = value;
    // Also needs the low four bits of value clear: value 0x1230 qualifies, 0x1231 does not.
    if ((flags & 0x80) && (value & 0x0F) == 0)
        f.frame_never = true;
    return f;
}

uint32_t code_from(FuzzInput& in) {
    const uint8_t pick = in.byte();
    if (pick == 0xFF)
        return 0x002D1400u; // the storage-property query
    const uint32_t device_type = (pick & 0x80) ? 0x8002u : in.u16();
    const uint32_t function = 0x7F8u + (pick & 0x3F);
    const uint32_t method = (pick & 0x40) ? in.byte() & 3 : 0;
    // With pick 0x85: device type 0x8002, function 0x7F8 + 5 = 0x7FD, method 0 (bit 0x40 clear),
    // giving 0x80021FF4; bits 14 and 15 stay zero.
    return (device_type << 16) | (function << 2) | method;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct card* card = started_card();
    static void* handle = wdm_host_open("hw_tpm_0");
    if (!handle)
        std::abort();
    FuzzInput in(data, size);
    card_model::queue_faults(card, faults_from(in));
    const uint32_t code = code_from(in);
    const uint32_t in_len = in.u16() % max_buffer;
    const uint32_t out_len = in.u16() % max_buffer;
    std::vector<uint8_t> input = in.bytes(in_len);
    std::vector<uint8_t> output(out_len);
    // A request that succeeds without setting information leaves this sentinel above any out_len
    // and fails the check below.
    uint32_t information = 0xFFFFFFFFu;
    const int32_t status =
        wdm_host_device_io_control(handle, code, input.empty() ? nullptr : input.data(), in_len,
                                   output.empty() ? nullptr : output.data(), out_len, &information);
    if (status == status_pending || information > out_len || (status < 0 && information != 0))
        std::abort();
    card_model::clear_logs(card);
    return 0;
}
