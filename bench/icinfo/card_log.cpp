/*
 * Rewrites the simulated PC's card state so its main log holds the given number of records: the
 * state is loaded from the card directory, the log refilled from the default records and rewound,
 * then saved back; a failed load or save ends the process with status 2.
 */
#include "card_log.hpp"

#include <card_model.h>
#include <card_state.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace bench {

void set_main_log(const win32::TemporaryPc& pc, int records) {
    using Card = std::unique_ptr<card, decltype(&card_destroy)>;
    Card c(card_create(), card_destroy);
    const std::string dir = pc.machine().card_dir();
    if (card_load_state(c.get(), dir.c_str()) != 0) {
        std::fprintf(stderr, "cannot load the card's state\n");
        std::exit(2);
    }
    auto& log = card_model::firmware(c.get()).main_log;
    const auto defaults = card_model::default_main_log();
    log.records.clear();
    // The default records repeat in order: with 5 records and 3 defaults, the log holds defaults
    // 0, 1, 2, 0, 1.
    for (int i = 0; i < records; ++i)
        log.records.push_back(defaults[i % defaults.size()]);
    log.position = 0;
    if (card_save_state(c.get(), dir.c_str()) != 0) {
        std::fprintf(stderr, "cannot save the card's state\n");
        std::exit(2);
    }
}

} // namespace bench
