/*
 * Replaces the channel's three transactions with C-linkage fakes for module tests. Each call
 * appends a Call (kind, command code, parameter bytes, write data and offered length) to a
 * file-local list, then answers from the single Answer stored by reset. Tests call reset first,
 * run the module code, then inspect calls(); every call in between gets the same answer. The
 * status is written whenever the caller passes a pointer, whatever the scripted result.
 */
#include "fake_channel.hpp"

#include <algorithm>
#include <cstring>

extern "C" {
#include "tvrl_lpc_io.h"
}

namespace fake_channel {

namespace {
Answer scripted;
std::vector<Call> recorded;

// A null pointer is recorded as no bytes, whatever n is.
std::vector<uint8_t> bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return p ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>();
}
} // namespace

void reset(const Answer& answer) {
    scripted = answer;
    recorded.clear();
}

const std::vector<Call>& calls() {
    return recorded;
}

} // namespace fake_channel

using namespace fake_channel;

extern "C" int tvrl_process_device_short_command(u16 cmd, const void* params, size_t params_len,
                                                 u16* status, void* reply, size_t* reply_len,
                                                 tvrl_status_hook) {
    recorded.push_back(
        {Kind::short_cmd, cmd, bytes(params, params_len), {}, reply_len ? *reply_len : 0});
    if (status)
        *status = scripted.status;
    // Reply bytes are copied only on result 0, and reply_len is cut to the number copied; the hook
    // argument is never called.
    if (scripted.result == 0 && reply && reply_len) {
        size_t n = std::min(*reply_len, scripted.reply.size());
        std::memcpy(reply, scripted.reply.data(), n);
        *reply_len = n;
    }
    return scripted.result;
}

extern "C" int tvrl_process_device_read_command(u16 cmd, const void* params, size_t params_len,
                                                u16* status, void* data, size_t data_len) {
    recorded.push_back({Kind::read_cmd, cmd, bytes(params, params_len), {}, data_len});
    if (status)
        *status = scripted.status;
    // Here the copy depends on the scripted status being 0, not on the result, and data_len is not
    // updated.
    if (data && scripted.status == 0)
        std::memcpy(data, scripted.reply.data(), std::min(data_len, scripted.reply.size()));
    return scripted.result;
}

extern "C" int tvrl_process_device_write_command(u16 cmd, const void* params, size_t params_len,
                                                 u16* status, const void* data, size_t data_len,
                                                 tvrl_status_hook) {
    recorded.push_back({Kind::write_cmd, cmd, bytes(params, params_len), bytes(data, data_len), 0});
    if (status)
        *status = scripted.status;
    return scripted.result;
}
