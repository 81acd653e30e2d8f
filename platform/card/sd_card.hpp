// A microSD or MMC card as its host controller sees it: the SD Physical Layer and MMC command
// protocols with their states, and the data blocks it sends and takes.
#pragma once

#include "card_sd.hpp"
#include "sd_image.hpp"
#include "sd_profiles.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace card_model {

struct SdReply {
    bool long_form = false;          // 136 bits: CID or CSD
    bool valid_crc = true;           // R3 carries no CRC
    uint8_t index = 0;               // the command index the response carries (63 for R2, R3)
    std::array<uint32_t, 4> words{}; // word 0 = card bits 39:8, or bits 127:96 of a register
};

class SdCard {
public:
    SdCard(const SdProfileTraits& traits, SdImage& image);

    // Whether the next command will be taken as an application command.
    bool app_pending() const { return app_; }
    // Runs one command received at this SD clock period; nothing when the card does not answer.
    std::optional<SdReply> command(uint8_t index, uint32_t argument, uint32_t clock_ns);

    SdState state() const { return state_; }
    bool in_identification() const;
    // The shortest clock period the card takes now.
    uint32_t min_clock_ns() const;
    bool bus4() const { return bus4_; }
    SdClockLimits& limits() { return limits_; }
    SdCardView view() const;

    // --- card to host: while sending, blocks of sending_size() bytes ---
    size_t sending_size() const;
    // The next block; empty when the card stops (it ran past its end). unreadable: the card
    // could not read the block's data, so it goes out with a broken CRC.
    std::vector<uint8_t> next_block(bool& unreadable);
    // Whether the block just sent was the first of the command (for the access time).
    bool first_block() const { return blocks_sent_ == 0; }

    // --- host to card ---
    bool receiving() const { return state_ == SdState::rcv; }
    // A block arrived intact: the card programs it (busy) until programmed(). False when the
    // card cannot store it: it answers a negative CRC status, and the host calls reject_block().
    bool receive_block(const std::vector<uint8_t>& block);
    void programmed();
    // A block arrived broken: the card drops it and, in a multiple-block write, every block
    // after it until CMD12; a single-block write is over.
    void reject_block();

private:
    enum class Source { sectors, scr, switch_status };

    uint32_t status_word();
    std::optional<SdReply> r1(uint8_t index, uint32_t extra_errors = 0);
    std::optional<SdReply> illegal();
    std::optional<SdReply> standard(uint8_t index, uint32_t arg);
    std::optional<SdReply> application(uint8_t index, uint32_t arg);
    std::optional<SdReply> op_cond(uint8_t index, uint32_t arg);
    std::optional<SdReply> address_command(uint8_t index, uint32_t arg);
    bool addressed(uint32_t arg) const { return (arg >> 16) == rca_; }
    // The byte offset of a data address, or the error bits that refuse it.
    std::optional<uint64_t> byte_offset(uint32_t arg, uint32_t& errors) const;
    void start_sending(Source source, bool multiple);
    void go_idle();

    const SdProfileTraits& traits_;
    SdImage& image_;
    SdClockLimits limits_;
    Register128 cid_;
    Register128 csd_;
    SdState state_ = SdState::idle;
    bool app_ = false;
    uint32_t errors_ = 0; // reported with the next response, then cleared
    uint16_t rca_ = 0;
    bool bus4_ = false;
    bool high_speed_ = false;
    std::optional<uint64_t> power_up_started_ns_;
    bool high_capacity_granted_ = false;
    bool ready_ = false;

    Source source_ = Source::sectors;
    bool multiple_ = false;
    bool stop_after_program_ = false;
    uint64_t offset_ = 0; // next block of a sector transfer
    uint32_t blocks_sent_ = 0;
    std::vector<uint8_t> pending_; // SCR or switch status waiting to be sent
};

// Card status bits of the R1 response.
namespace sd_status {
constexpr uint32_t out_of_range = 1u << 31;
constexpr uint32_t address_error = 1u << 30;
constexpr uint32_t block_len_error = 1u << 29;
constexpr uint32_t com_crc_error = 1u << 23;
constexpr uint32_t illegal_command = 1u << 22;
constexpr uint32_t ready_for_data = 1u << 8;
constexpr uint32_t app_cmd = 1u << 5;
} // namespace sd_status

} // namespace card_model
