/*
 * Models the card side of the SD and MMC bus. command() rejects a clock that is too fast, then
 * routes the index through application() when a preceding CMD55 armed app_, and otherwise through
 * standard(); both advance state_ and build an R1, R2, R3 or R6 reply. Errors collect in errors_,
 * and the next status word reports them and clears them, so an illegal command that got no answer
 * shows up in the following response. Data commands set offset_, multiple_ and source_ and enter
 * data or rcv. The host then pulls blocks with next_block() or pushes them with receive_block(),
 * programmed() and reject_block(), which bring the card back to tran.
 */
#include "sd_card.hpp"

#include "vclock.h"

namespace card_model {

namespace {

// From the first ACMD41 or CMD1 until the card reports power-up done.
constexpr uint64_t power_up_ns = 20 * VCLOCK_NS_PER_MS;
// op_cond puts the card into ina when the host's requested voltage bits share none of these bits.
constexpr uint32_t sd_voltages = 0x00FF8000;
constexpr uint32_t mmc_ocr = 0x00FF8080;
constexpr uint32_t ocr_ready = 1u << 31;
constexpr uint32_t ocr_high_capacity = 1u << 30;

// R2: a 128-bit register; the response carries no command index.
SdReply register_reply(const Register128& words) {
    SdReply r;
    r.long_form = true;
    r.index = 63;
    r.words = words;
    return r;
}

// Only word 0 is set; words 1 to 3 stay zero.
SdReply short_reply(uint8_t index, uint32_t word) {
    SdReply r;
    r.index = index;
    r.words[0] = word;
    return r;
}

} // namespace

SdCard::SdCard(const SdProfileTraits& traits, SdImage& image)
    : traits_(traits), image_(image), limits_(profile_clock_limits(traits)), cid_(make_cid(traits)),
      csd_(make_csd(traits, image.size())) {}

// In these states min_clock_ns() applies the identification limit. ina counts as one of them,
// although command() drops everything in ina before any clock check.
bool SdCard::in_identification() const {
    return state_ == SdState::idle || state_ == SdState::ready || state_ == SdState::ident ||
           state_ == SdState::ina;
}

uint32_t SdCard::min_clock_ns() const {
    if (in_identification())
        return limits_.identification_ns;
    return high_speed_ ? limits_.high_speed_ns : limits_.transfer_ns;
}

SdCardView SdCard::view() const {
    SdCardView v;
    v.state = state_;
    v.rca = rca_;
    v.bus4 = bus4_;
    v.high_speed = high_speed_;
    v.cid.assign(cid_.begin(), cid_.end());
    v.csd.assign(csd_.begin(), csd_.end());
    return v;
}

// The state number goes into bits 12:9, with ina reported as 0, and ready_for_data is set in every
// state except prg. Reading the word clears errors_, so each error is reported exactly once.
uint32_t SdCard::status_word() {
    uint32_t s =
        errors_ | static_cast<uint32_t>(state_ == SdState::ina ? 0 : static_cast<int>(state_)) << 9;
    if (state_ != SdState::prg)
        s |= sd_status::ready_for_data;
    if (app_)
        s |= sd_status::app_cmd;
    errors_ = 0;
    return s;
}

// extra_errors go into this same reply, as block_len_error does for a refused CMD16.
std::optional<SdReply> SdCard::r1(uint8_t index, uint32_t extra_errors) {
    errors_ |= extra_errors;
    return short_reply(index, status_word());
}

// An illegal command gets no answer; the next response tells of it.
std::optional<SdReply> SdCard::illegal() {
    errors_ |= sd_status::illegal_command;
    return std::nullopt;
}

// Once the card is in ina it answers nothing, not even CMD0. A clock period below min_clock_ns()
// drops the command, cancels a pending CMD55 prefix and leaves com_crc_error for the next reply.
std::optional<SdReply> SdCard::command(uint8_t index, uint32_t arg, uint32_t clock_ns) {
    if (state_ == SdState::ina)
        return std::nullopt;
    if (clock_ns < min_clock_ns()) {
        // Too fast for the card: it cannot read the command.
        app_ = false;
        errors_ |= sd_status::com_crc_error;
        return std::nullopt;
    }
    // app_ is cleared before dispatch, so a CMD55 arms only the one command that follows it. For
    // indexes 41, 6, 51 and 42, the result of application() stands even when it is empty. Other
    // indexes fall through to standard(), so CMD55 followed by CMD13 runs as a plain CMD13.
    const bool app = app_;
    app_ = false;
    if (app && !traits_.mmc) {
        if (auto handled = application(index, arg);
            handled || index == 41 || index == 6 || index == 51 || index == 42)
            return handled;
    }
    return standard(index, arg);
}

std::optional<SdReply> SdCard::standard(uint8_t index, uint32_t arg) {
    const bool sd = !traits_.mmc;
    const SdState at = state_;
    switch (index) {
    // CMD0 resets the card and never answers.
    case 0:
        go_idle();
        return std::nullopt;
    case 1:
        return traits_.mmc ? op_cond(index, arg) : illegal();
    case 2:
        if (at != SdState::ready)
            return illegal();
        state_ = SdState::ident;
        return register_reply(cid_);
    case 3:
        // On the first CMD3 the card takes traits_.rca; each later CMD3 adds 1. The R6 reply keeps
        // the RCA in bits 31:16 and a short status below it: the state before the command in bits
        // 12:9, and error bits 23, 22 and 19 moved to bits 15, 14 and 13.
        if (sd && (at == SdState::ident || at == SdState::stby)) {
            rca_ = rca_ == 0 ? traits_.rca : static_cast<uint16_t>(rca_ + 1);
            state_ = SdState::stby;
            const uint32_t s = (static_cast<uint32_t>(at) << 9) | sd_status::ready_for_data |
                               ((errors_ >> 8) & 0xC000) | ((errors_ >> 6) & 0x2000);
            errors_ = 0;
            return short_reply(3, static_cast<uint32_t>(rca_) << 16 | s);
        }
        // On MMC the host chooses the RCA in arg bits 31:16. The R1 is built before the state
        // change, so it reports ident.
        if (!sd && at == SdState::ident) {
            rca_ = static_cast<uint16_t>(arg >> 16);
            auto reply = r1(3);
            state_ = SdState::stby;
            return reply;
        }
        return illegal();
    case 6:
        if (!sd || traits_.sd_version == 0 || at != SdState::tran)
            return illegal();
        // High speed is switched on only in set mode (bit 31) with function 1 in the low nibble,
        // and only for a profile that supports it. The status block waits in pending_ and goes out
        // as a single data block. The R1 is built before start_sending, so it reports tran.
        if (arg >> 31 && (arg & 0xF) == 1 && traits_.high_speed)
            high_speed_ = true;
        {
            const auto status = make_switch_status(traits_, arg, high_speed_);
            pending_.assign(status.begin(), status.end());
        }
        {
            auto reply = r1(6);
            start_sending(Source::switch_status, false);
            return reply;
        }
    case 7:
        // A CMD7 naming another RCA, or any CMD7 before an RCA exists, deselects the card. If it
        // was in tran or data it goes back to stby, and it never answers.
        if (!addressed(arg) || rca_ == 0) {
            if (at == SdState::tran || at == SdState::data)
                state_ = SdState::stby;
            return std::nullopt;
        }
        if (at != SdState::stby && at != SdState::tran)
            return illegal();
        {
            auto reply = r1(7);
            state_ = SdState::tran;
            return reply;
        }
    case 8:
        // The card answers only in idle with the voltage field equal to 1. It then echoes arg bits
        // 11:0, which hold the voltage and the check pattern.
        if (!traits_.answers_cmd8 || at != SdState::idle || ((arg >> 8) & 0xF) != 1)
            return illegal();
        return short_reply(8, arg & 0xFFF);
    case 9:
        // An unaddressed CMD9 in stby is ignored without an answer. In any other state CMD9 is
        // illegal, whatever its address.
        if (!addressed(arg) || at != SdState::stby)
            return at == SdState::stby ? std::nullopt : illegal();
        return register_reply(csd_);
    case 12:
        if (at == SdState::data) {
            auto reply = r1(12);
            state_ = SdState::tran;
            return reply;
        }
        // A stop that arrives in prg does not cut the block short: stop_after_program_ makes
        // programmed() go to tran instead of rcv.
        if (at == SdState::rcv || at == SdState::prg) {
            auto reply = r1(12);
            if (at == SdState::prg)
                stop_after_program_ = true;
            else
                state_ = SdState::tran;
            return reply;
        }
        return illegal();
    case 13:
        if (!addressed(arg))
            return std::nullopt;
        if (in_identification())
            return illegal();
        return r1(13);
    case 16:
        if (at != SdState::tran)
            return illegal();
        // A standard-capacity card accepts only 512 and flags block_len_error for any other
        // length. A high-capacity card accepts any argument with a plain R1.
        if (traits_.high_capacity || arg == 512)
            return r1(16);
        return r1(16, sd_status::block_len_error);
    case 17:
    case 18:
    case 24:
    case 25:
        return at == SdState::tran ? address_command(index, arg) : illegal();
    case 55:
        // CMD55 is illegal on MMC. On SD, a CMD55 for another RCA is silently ignored once an RCA
        // exists and identification is over; during identification any CMD55 arms app_.
        if (!sd || (rca_ != 0 && !addressed(arg) && !in_identification()))
            return sd ? std::nullopt : illegal();
        app_ = true;
        return r1(55);
    default:
        return illegal();
    }
}

std::optional<SdReply> SdCard::application(uint8_t index, uint32_t arg) {
    const SdState at = state_;
    switch (index) {
    case 6:
        if (at != SdState::tran)
            return illegal();
        // Bus width: an argument of 0 gives one line and 2 gives four lines. Values 1 and 3 keep
        // the current width and set status bit 19.
        if ((arg & 3) == 0 || (arg & 3) == 2) {
            bus4_ = (arg & 3) == 2;
            return r1(6);
        }
        return r1(6, 1u << 19);
    case 41:
        return at == SdState::idle ? op_cond(index, arg) : illegal();
    case 42:
        return at == SdState::tran ? r1(42) : illegal();
    case 51:
        if (at != SdState::tran)
            return illegal();
        {
            const auto scr = make_scr(traits_);
            pending_.assign(scr.begin(), scr.end());
            auto reply = r1(51);
            start_sending(Source::scr, false);
            return reply;
        }
    default:
        // Returning empty here lets command() fall back to standard() for indexes it does not
        // special-case.
        return std::nullopt;
    }
}

// ACMD41 and CMD1: the first one starts the power-up; the host must accept the card's voltages
// and, for a high-capacity card, say it supports one.
std::optional<SdReply> SdCard::op_cond(uint8_t index, uint32_t arg) {
    const uint32_t voltages = traits_.mmc ? mmc_ocr : sd_voltages;
    // The requested voltage bits are 23:7. A request with none of them set is only an inquiry: the
    // card returns its OCR without starting power-up or changing state.
    const uint32_t asked = arg & 0x00FFFF80;
    SdReply reply;
    reply.index = 63;
    reply.valid_crc = false;
    if (asked != 0) {
        if ((asked & voltages) == 0) {
            state_ = SdState::ina;
            return std::nullopt;
        }
        const uint64_t now = vclock_now_ns();
        // The power-up clock starts at the first non-inquiry call, and readiness comes only on a
        // call at least 20 ms later. For example, calls at 0 ms and 5 ms report busy, and a call
        // at 21 ms reports ready. A high-capacity card whose host never sets the capacity bit
        // stays busy forever.
        if (!power_up_started_ns_)
            power_up_started_ns_ = now;
        const bool host_takes_capacity = (arg & ocr_high_capacity) != 0;
        if (now - *power_up_started_ns_ >= power_up_ns &&
            (!traits_.high_capacity || host_takes_capacity)) {
            ready_ = true;
            high_capacity_granted_ = traits_.high_capacity;
            state_ = SdState::ready;
        }
    }
    reply.words[0] =
        voltages | (ready_ ? ocr_ready : 0) | (high_capacity_granted_ ? ocr_high_capacity : 0);
    (void)index;
    return reply;
}

std::optional<uint64_t> SdCard::byte_offset(uint32_t arg, uint32_t& errors) const {
    // High-capacity addresses are block numbers, so arg 3 gives offset 1536. Standard-capacity
    // addresses are bytes and must be multiples of 512, so arg 1000 sets address_error. Any offset
    // at or past the image size sets out_of_range.
    const uint64_t offset = traits_.high_capacity ? uint64_t{arg} * 512 : arg;
    if (!traits_.high_capacity && arg % 512 != 0)
        errors |= sd_status::address_error;
    else if (offset >= image_.size())
        errors |= sd_status::out_of_range;
    else
        return offset;
    return std::nullopt;
}

std::optional<SdReply> SdCard::address_command(uint8_t index, uint32_t arg) {
    uint32_t errors = 0;
    const auto offset = byte_offset(arg, errors);
    // A refused address gets an R1 carrying the error bits, and the card stays in tran.
    if (!offset)
        return r1(index, errors);
    // The reply is built before the state changes, so it reports tran. A write also clears any
    // stop left over from an earlier one.
    auto reply = r1(index);
    offset_ = *offset;
    blocks_sent_ = 0;
    multiple_ = index == 18 || index == 25;
    if (index == 17 || index == 18)
        start_sending(Source::sectors, multiple_);
    else {
        stop_after_program_ = false;
        state_ = SdState::rcv;
    }
    return reply;
}

void SdCard::start_sending(Source source, bool multiple) {
    source_ = source;
    multiple_ = multiple;
    // With blocks_sent_ reset, first_block() stays true until the first block has gone out.
    blocks_sent_ = 0;
    state_ = SdState::data;
}

size_t SdCard::sending_size() const {
    if (state_ != SdState::data)
        return 0;
    return source_ == Source::sectors ? 512 : pending_.size();
}

std::vector<uint8_t> SdCard::next_block(bool& unreadable) {
    unreadable = false;
    std::vector<uint8_t> block;
    if (state_ != SdState::data)
        return block;
    // An SCR or switch status goes out whole, once, and the card then returns to tran.
    if (source_ != Source::sectors) {
        block.swap(pending_);
        state_ = SdState::tran;
        return block;
    }
    // The state stays data, so sending_size() still reports 512, yet every further call returns
    // empty.
    if (offset_ >= image_.size()) {
        // Past the end: the card stops sending and says why at the next response.
        errors_ |= sd_status::out_of_range;
        return block;
    }
    block.resize(512);
    // An unreadable block still advances offset_ and counts as sent. A single-block read returns
    // to tran after one block; a multiple-block read stays in data until CMD12.
    unreadable = !image_.read(offset_, block.data(), block.size());
    offset_ += 512;
    ++blocks_sent_;
    if (!multiple_)
        state_ = SdState::tran;
    return block;
}

// An out-of-range block is not stored, but offset_ still advances and the card still enters prg,
// so the host sees a normal programming phase and the error arrives with the next R1. A failed
// image write returns false and leaves the state unchanged.
bool SdCard::receive_block(const std::vector<uint8_t>& block) {
    if (offset_ + block.size() > image_.size())
        errors_ |= sd_status::out_of_range;
    else if (!image_.write(offset_, block.data(), block.size()))
        return false;
    offset_ += block.size();
    state_ = SdState::prg;
    return true;
}

void SdCard::reject_block() {
    // In a multiple-block write the card stays in rcv until CMD12.
    if (state_ == SdState::rcv && !multiple_)
        state_ = SdState::tran;
}

void SdCard::programmed() {
    if (state_ != SdState::prg)
        return;
    // In a multiple-block write the card goes back to rcv for the next block, unless a CMD12
    // arrived during prg.
    state_ = multiple_ && !stop_after_program_ ? SdState::rcv : SdState::tran;
    stop_after_program_ = false;
}

// errors_ is not cleared here, so errors pending before CMD0 appear in the next response.
void SdCard::go_idle() {
    state_ = SdState::idle;
    rca_ = 0;
    bus4_ = false;
    high_speed_ = false;
    power_up_started_ns_.reset();
    ready_ = false;
    high_capacity_granted_ = false;
    pending_.clear();
}

} // namespace card_model
