// The C++ access of card_sd.hpp.
#include "card_impl.hpp"
#include "card_sd.hpp"

#include <stdexcept>

namespace card_model {

// The snapshot is taken under the card's lock; the value returned is a copy.
SdSlot sd_slot(const struct card* c) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    return c->socket.slot();
}

std::string sd_fault(const struct card* c) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    return c->socket.fault();
}

// A zero size picks the profile's default size. A size that sd_size_problem rejects throws
// std::invalid_argument before the socket is touched, so the slot keeps its earlier card.
void sd_insert(struct card* c, SdProfile profile, uint64_t size) {
    if (size == 0)
        size = sd_default_size(profile);
    if (const std::string problem = sd_size_problem(profile, size); !problem.empty())
        throw std::invalid_argument(problem);
    c->locked([&] { c->socket.insert(profile, size); });
}

void sd_remove(struct card* c) {
    c->locked([&] { c->socket.remove(); });
}

void sd_set_write_protect(struct card* c, bool on) {
    c->locked([&] { c->socket.set_write_protect(on); });
}

std::string sd_image_path(const struct card* c) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    return c->socket.image().path();
}

// A range that falls outside the image throws std::out_of_range from inside the locked call, so
// the caller never gets a partly filled buffer.
std::vector<uint8_t> sd_read_image(struct card* c, uint64_t offset, size_t size) {
    std::vector<uint8_t> bytes(size);
    c->locked([&] {
        if (!c->socket.image().read(offset, bytes.data(), size))
            throw std::out_of_range("outside the card image");
    });
    return bytes;
}

void sd_write_image(struct card* c, uint64_t offset, const std::vector<uint8_t>& bytes) {
    c->locked([&] {
        if (!c->socket.image().write(offset, bytes.data(), bytes.size()))
            throw std::out_of_range("outside the card image");
    });
}

std::optional<SdCardView> sd_card_view(const struct card* c) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    if (const SdCard* card = c->socket.card())
        return card->view();
    return std::nullopt;
}

// The lock covers only finding the card, and an empty slot throws std::logic_error. The reference
// points into the card, so it stays valid only while that card is in the slot.
SdClockLimits& sd_clock_limits(struct card* c) {
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    SdCard* card = c->socket.card();
    if (!card)
        throw std::logic_error("no card in the slot");
    return card->limits();
}

void sd_add_fault(struct card* c, const SdFault& fault) {
    c->locked([&] { c->socket.add_fault(fault); });
}

void sd_clear_faults(struct card* c) {
    c->locked([&] { c->socket.clear_faults(); });
}

const std::vector<SdCommandRecord>& sd_commands(const struct card* c) {
    return c->socket.commands;
}

// Counts only standard commands with this index, so a recorded ACMD6 adds nothing to the count for
// index 6.
size_t sd_command_count(const struct card* c, uint8_t index) {
    size_t n = 0;
    for (const SdCommandRecord& command : c->socket.commands)
        n += command.index == index && !command.app;
    return n;
}

// Byte i is i*7 + (i>>9)*13 + seed, cut to 8 bits, so each 512-byte block is shifted by 13. For
// example, byte 0 is seed, while byte 512 is 3584 + 13 + seed, and since 3584 is 14*256 that gives
// 13 + seed.
std::vector<uint8_t> sd_distinct_bytes(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + (i >> 9) * 13 + seed);
    return v;
}

} // namespace card_model
