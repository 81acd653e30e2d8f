// The C++ access of card_state.hpp.
#include "card_impl.hpp"

namespace card_model {

// These accessors return references into the card and take no lock.
Firmware& firmware(struct card* c) {
    return c->firmware;
}
const Firmware& firmware(const struct card* c) {
    return c->firmware;
}
ChannelTiming& timing(struct card* c) {
    return c->timing;
}
HardwareFaults& hardware_faults(struct card* c) {
    return c->hardware;
}

void queue_faults(struct card* c, const TransactionFaults& faults) {
    // Appended under the card's lock, like every mutator here.
    c->locked([&] { c->queued_faults.push_back(faults); });
}

void queue_hrng_words(struct card* c, const std::vector<uint16_t>& words) {
    c->locked([&] { c->control.queue_hrng_words(words); });
}

void set_reg26(struct card* c, uint16_t value) {
    c->locked([&] { c->control.set_reg26(value); });
}

// The log is returned by reference without the lock, so later card activity can change it while it
// is held.
const std::vector<RegisterAccess>& register_log(const struct card* c) {
    return c->accesses;
}
const std::vector<Transaction>& transactions(const struct card* c) {
    return c->transactions;
}

void clear_logs(struct card* c) {
    // Register accesses, transactions and socket commands are cleared together under one lock.
    c->locked([&] {
        c->accesses.clear();
        c->transactions.clear();
        c->socket.commands.clear();
    });
}

} // namespace card_model
