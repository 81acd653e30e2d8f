// The Windows driver started on the card by the simulated kernel, sent control requests as
// DeviceIoControl sends them.
#include "channel_drivers.hpp"

#include "card_model.h"
#include "card_state.hpp"
#include "tavrel_ioctl.h"
#include "vclock.h"
#include "wdm_host.h"
#include "wdm_sim.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

namespace {

// The list location's size, the same 1,034 bytes as the write and read shapes in the benchmark's
// cases.
constexpr uint32_t list_params_bytes = 1034;

// One control request: its code, the input buffer passed in and the length of the output buffer
// asked for.
struct Request {
    uint32_t code;
    std::vector<uint8_t> in;
    uint32_t out_len;
};

// The file list's selector (0), then the list location where one goes in.
Request request(ChannelTransaction transaction) {
    // The short command has no input and no output. The write puts selector and location together
    // in the input, all bytes zero. The read sends the selector alone and asks for 1,035 bytes of
    // output.
    switch (transaction) {
    case ChannelTransaction::short_command:
        return {IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM, {}, 0};
    case ChannelTransaction::write_1034:
        return {IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS,
                std::vector<uint8_t>(1 + list_params_bytes), 0};
    case ChannelTransaction::read_1034:
        return {IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, {0}, 1 + list_params_bytes};
    }
    // An enum value outside the three gives an empty request with code 0.
    return {};
}

// Prints the status in hex and exits with 2, as the Linux side does when its transaction fails.
[[noreturn]] void fail(const char* what, int32_t status) {
    std::fprintf(stderr, "the Windows driver: %s (0x%08X)\n", what, static_cast<unsigned>(status));
    std::exit(2);
}

} // namespace

// Clock and simulated kernel are reset on entry and again on exit, so each call starts from a
// fresh kernel. The card answers at once, as on the Linux side, so every wait ends at its first
// poll.
size_t windows_channel_accesses(ChannelTransaction transaction) {
    vclock_reset();
    wdm_kernel_reset();
    struct card* card = card_create();
    card_model::timing(card).reply_delay_ms = 0;
    card_model::timing(card).word_ns = 0;
    if (const int started = wdm_host_start(card))
        fail("cannot start", started);
    void* handle = wdm_host_open("hw_tpm_0");
    if (!handle)
        fail("no device", 0);
    Request r = request(transaction);
    std::vector<uint8_t> out(r.out_len);
    uint32_t information = 0;
    // The logs are cleared after the driver's start and the open, so the count holds only the
    // accesses of this one request.
    card_model::clear_logs(card);
    const int32_t status =
        wdm_host_device_io_control(handle, r.code, r.in.data(), static_cast<uint32_t>(r.in.size()),
                                   out.data(), r.out_len, &information);
    // Counted before the handle is closed, the driver stopped and the card destroyed; a failed
    // status is reported only after all of that teardown.
    const size_t accesses = card_model::register_log(card).size();
    wdm_host_close(handle);
    wdm_host_stop();
    card_destroy(card);
    wdm_kernel_reset();
    vclock_reset();
    if (status != 0)
        fail("the request failed", status);
    return accesses;
}

} // namespace bench
