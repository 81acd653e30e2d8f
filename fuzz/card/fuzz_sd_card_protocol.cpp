// The microSD card's command and data protocol as a host controller drives it: commands with
// arbitrary indexes, arguments and clocks, application commands, time passing, and the data
// blocks the card sends or takes whenever it is in a state to. A short-cut brings the card up
// the way the drivers do, so that inputs reach the data commands. The card must never send a
// block of another size than it announced, nor answer with an index outside 0..63.
#include "fuzz_input.hpp"
#include "sd_card.hpp"
#include "sd_image.hpp"
#include "sd_profiles.hpp"
#include "vclock.h"

#include <cstdlib>

namespace {

using namespace card_model;

constexpr SdProfile profiles[] = {SdProfile::sd_v1, SdProfile::sdsc, SdProfile::sdhc,
                                  SdProfile::sdsc_4g, SdProfile::mmc};
// Identification, default speed, high speed, and faster than any card takes.
constexpr uint32_t clocks_ns[] = {2500, 40, 20, 5};

void check(bool holds) {
    if (!holds)
        std::abort();
}

std::optional<SdReply> command(SdCard& card, uint8_t index, uint32_t argument, uint32_t clock) {
    const auto reply = card.command(index, argument, clock);
    check(!reply || reply->index <= 63);
    return reply;
}

// CMD0, CMD8, ACMD41 (CMD1 for MMC) until ready, CMD2, CMD3 and CMD7, as the drivers do.
void bring_up(SdCard& card, bool mmc) {
    constexpr uint32_t slow = 2500;
    command(card, 0, 0, slow);
    command(card, 8, 0x1AA, slow);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (mmc) {
            command(card, 1, 0x40FF8080, slow);
        } else {
            command(card, 55, 0, slow);
            command(card, 41, 0x40FF8000, slow);
        }
        vclock_advance_ns(30 * VCLOCK_NS_PER_MS);
    }
    command(card, 2, 0, slow);
    const auto published = command(card, 3, mmc ? 0x00010000 : 0, slow);
    const uint32_t rca = mmc ? 0x00010000 : (published ? published->words[0] & 0xFFFF0000 : 0);
    command(card, 7, rca, slow);
}

void send_block(SdCard& card) {
    const size_t announced = card.sending_size();
    bool unreadable = false;
    const std::vector<uint8_t> block = card.next_block(unreadable);
    check(block.empty() || block.size() == announced);
    check(announced != 0 || block.empty());
}

void take_block(SdCard& card, FuzzInput& in) {
    if (!card.receiving())
        return;
    const uint8_t kind = in.byte();
    if (kind & 1) {
        card.reject_block();
        return;
    }
    card.receive_block(in.bytes(kind & 2 ? 1 + in.u16() % 512 : 512));
    if (kind & 4)
        card.programmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    vclock_reset();
    const SdProfileTraits& traits = sd_profile_traits(profiles[in.byte() % 5]);
    // The smallest card of the profile keeps the image's pages few; a sparse one of any size
    // reads the same.
    const uint64_t card_size = traits.high_capacity ? 512 * 1024 : traits.default_size;
    SdImage image;
    SdImage::create_in_memory(image, card_size);
    SdCard card(traits, image);
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        switch (in.byte() % 8) {
        case 0:
            command(card, in.byte() % 64, in.u32(), clocks_ns[in.byte() % 4]);
            break;
        case 1:
            command(card, 55, in.u32(), clocks_ns[0]);
            command(card, in.byte() % 64, in.u32(), clocks_ns[in.byte() % 4]);
            break;
        case 2:
            vclock_advance_ns(uint64_t{in.u16()} * 1000);
            break;
        case 3:
            send_block(card);
            break;
        case 4:
            take_block(card, in);
            break;
        case 5:
            card.programmed();
            break;
        case 6:
            bring_up(card, traits.mmc);
            break;
        default:
            check(card.view().state == card.state());
            check(card.min_clock_ns() > 0);
            break;
        }
    }
    return 0;
}
