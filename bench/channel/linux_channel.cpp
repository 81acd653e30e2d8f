// The Linux module's channel functions on a card mapped at ports, as its control device calls them.
#include "channel_drivers.hpp"

#include "card_state.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include "lsim/card_ports.h"
#include "tvrl_fpga_io.h"
#include "tvrl_lpc_io.h"
#include "tvrl_records.h"
#include "vclock.h"
}

namespace bench {

namespace {

// The module's control and SD port bases; the card is mapped at these ports, and the module's
// globals are pointed at the same ones, so its accesses reach the card's register log.
constexpr unsigned long ctrl_ports = 0xB000;
constexpr unsigned long sd_ports = 0xB100;

// Runs one transaction through the module's command functions and returns what they return, which
// linux_channel_accesses takes as success only when it is 0. Write and read share one zeroed
// buffer the size of integrity_control_params with a one-byte parameter: the write sends it as its
// data phase and the read fills it.
int run(ChannelTransaction transaction, uint16_t* status) {
    const uint8_t letter = 'K';
    std::vector<uint8_t> data(sizeof(integrity_control_params));
    switch (transaction) {
    case ChannelTransaction::short_command:
        return tvrl_process_device_short_command(LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, nullptr, 0,
                                                 status, nullptr, nullptr, nullptr);
    case ChannelTransaction::write_1034:
        return tvrl_process_device_write_command(LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS, &letter, 1,
                                                 status, data.data(), data.size(), nullptr);
    case ChannelTransaction::read_1034:
        return tvrl_process_device_read_command(LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS, &letter, 1,
                                                status, data.data(), data.size());
    }
    // An enum value outside the three cases comes back as -1, which the caller reports as a failed
    // transaction.
    return -1;
}

} // namespace

// The card answers with no reply delay and no time per word, so every driver wait ends at its
// first poll. The ports are mapped and the module's bases and accessors set before run, in that
// order.
size_t linux_channel_accesses(ChannelTransaction transaction) {
    vclock_reset();
    struct card* card = card_create();
    card_model::timing(card).reply_delay_ms = 0;
    card_model::timing(card).word_ns = 0;
    if (lsim_card_map_ports(card, ctrl_ports, sd_ports) != 0) {
        std::fprintf(stderr, "cannot map the card's ports\n");
        std::exit(2);
    }
    tvrl_io_base = ctrl_ports;
    tvrl_sd_base = sd_ports;
    tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
    // A status the transaction never writes shows as 0xFFFF in the failure message.
    uint16_t status = 0xFFFF;
    const int result = run(transaction, &status);
    // The count is read before the ports are unmapped and the card destroyed, since the log
    // belongs to the card; teardown comes before the result is checked, so it runs on both
    // outcomes.
    const size_t accesses = card_model::register_log(card).size();
    lsim_card_unmap_ports(ctrl_ports, sd_ports);
    card_destroy(card);
    vclock_reset();
    if (result != 0 || status != LPC_STATUS_OK) {
        std::fprintf(stderr, "the Linux transaction failed: %d, status 0x%04X\n", result, status);
        std::exit(2);
    }
    return accesses;
}

} // namespace bench
