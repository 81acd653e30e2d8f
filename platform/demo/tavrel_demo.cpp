// Sends a few card commands through the Linux module's command channel to the simulated PC's
// card and prints the card's answers. The card's state is read from the PC and left unchanged.
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "card_model.h"
#include "machine.hpp"

extern "C" {
#include "lsim/card_ports.h"
#include "tvrl_fpga_io.h"
#include "tvrl_lpc_io.h"
#include "tvrl_params.h"
#include "tvrl_records.h"
}

namespace {

// The port bases that the card's control block and SD-master registers are mapped at; the
// constructor sets the module's port bases to the same values, so its accessors reach this card.
constexpr unsigned long kCtrlPorts = 0xE000;
constexpr unsigned long kSdPorts = 0xE100;

using CardPtr = std::unique_ptr<card, decltype(&card_destroy)>;

// The card of the simulated PC, wired to the module's port accessors for as long as it lives.
class WiredCard {
public:
    // Loads the saved state before mapping the ports; either failure throws, and the already built
    // card_ then destroys the card as the constructor unwinds.
    explicit WiredCard(const std::string& state_dir) : card_(card_create(), card_destroy) {
        if (card_load_state(card_.get(), state_dir.c_str()) != 0)
            throw std::runtime_error("can't read the card's state in " + state_dir);
        if (lsim_card_map_ports(card_.get(), kCtrlPorts, kSdPorts) != 0)
            throw std::runtime_error("the card's ports are taken");
        tvrl_io_base = kCtrlPorts;
        tvrl_sd_base = kSdPorts;
        tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
    }
    // Unmaps the ports before card_ destroys the card, as members are destroyed after the
    // destructor's body.
    ~WiredCard() { lsim_card_unmap_ports(kCtrlPorts, kSdPorts); }
    WiredCard(const WiredCard&) = delete;
    WiredCard& operator=(const WiredCard&) = delete;

private:
    CardPtr card_;
};

// Prints the transaction's outcome; true when the card did the command.
bool report(const char* what, int result, uint16_t status) {
    // A nonzero result means the channel gave no status, so the status is not printed.
    if (result != 0) {
        std::printf("%s: the command channel failed (%d)\n", what, result);
        return false;
    }
    std::printf("%s: card status 0x%04X\n", what, status);
    return status == LPC_STATUS_OK;
}

bool route_test() {
    std::vector<uint8_t> block(LPC_MAX_PARAMS), reply(LPC_MAX_PARAMS);
    tvrl_route_test_block(block.data());
    uint16_t status = 0;
    // len goes in as the reply buffer's size and comes back as the number of bytes the card
    // answered.
    size_t len = reply.size();
    const int result =
        tvrl_process_device_short_command(LPC_CMD_TEST_COMMAND_ROUTE, block.data(), block.size(),
                                          &status, reply.data(), &len, nullptr);
    if (!report("Route test", result, status))
        return false;
    // A reply of any other length fails before a byte is compared; otherwise each byte must be the
    // complement of the one sent, e.g. a sent 0x0F must come back as 0xF0.
    bool complemented = len == block.size();
    for (size_t i = 0; complemented && i < len; ++i)
        complemented = reply[i] == static_cast<uint8_t>(~block[i]);
    std::printf("  %zu bytes answered, each the complement of the byte sent: %s\n", len,
                complemented ? "yes" : "no");
    return complemented;
}

bool device_identification() {
    device_id_data id{};
    uint16_t status = 0;
    size_t len = sizeof(id);
    const int result = tvrl_process_device_short_command(LPC_CMD_READ_DEVICE_ID_DATA, nullptr, 0,
                                                         &status, &id, &len, nullptr);
    if (!report("Device identification", result, status))
        return false;
    std::printf("  serial number %u, mode '%c'\n", id.serial_number, id.status);
    std::printf("  produced %02u.%02u.%04u %02u:%02u, installed %02u.%02u.%04u %02u:%02u\n",
                id.production_date.day, id.production_date.month, id.production_date.year,
                id.production_time.hours, id.production_time.minutes, id.installation_date.day,
                id.installation_date.month, id.installation_date.year, id.installation_time.hours,
                id.installation_time.minutes);
    // The status alone is not enough: a reply shorter than the record leaves the rest zeroed by
    // id{} and counts as a failure.
    return len == sizeof(id);
}

bool hrng_test() {
    const uint8_t params[2] = {static_cast<uint8_t>(tvrl_hrng_test_letter(1)), 0};
    uint16_t status = 0;
    const int result = tvrl_process_device_short_command(LPC_CMD_TEST_HRNG, params, sizeof(params),
                                                         &status, nullptr, nullptr, nullptr);
    return report("HRNG self-test", result, status);
}

bool log_size(const char* what, uint16_t command) {
    const log_seek_req to_end{0, 2};
    uint16_t position = 0;
    uint16_t status = 0;
    size_t len = sizeof(position);
    const int result = tvrl_process_device_short_command(command, &to_end, sizeof(to_end), &status,
                                                         &position, &len, nullptr);
    if (!report(what, result, status))
        return false;
    // The position the card returns for the seek is printed as the log's record count; a reply of
    // another size fails.
    std::printf("  %u records\n", position);
    return len == sizeof(position);
}

} // namespace

int main() {
    try {
        const machine::Machine pc = machine::Machine::current();
        std::printf("Tavrel-K2 card of the simulated PC in %s\n", pc.dir().c_str());
        WiredCard card(pc.card_dir());
        bool ok = route_test();
        // Each call comes before && ok, so every check runs and prints even after an earlier one
        // failed.
        ok = device_identification() && ok;
        ok = hrng_test() && ok;
        ok = log_size("Main log seek to the end", LPC_CMD_MAINLOG_SEEK_RECORD) && ok;
        ok = log_size("Integrity log seek to the end", LPC_CMD_INTEGRITYLOG_SEEK_RECORD) && ok;
        // Exit 0 when all five checks passed, 1 when any failed, 2 when setup threw.
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrel-demo: %s\n", e.what());
        return 2;
    }
}
