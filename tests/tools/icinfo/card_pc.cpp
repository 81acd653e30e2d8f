/*
 * Helpers that set up a simulated card before icinfo runs. edit loads the card state from the PC's
 * card directory, applies the caller's change to its firmware, saves it back and throws if saving
 * fails. configure changes the PC's configuration and applies it. card_text turns UTF-8 into a
 * fixed-size CP866 card field.
 */
#include "card_pc.h"

#include <algorithm>
#include <stdexcept>

#include "record_builder.h"

void CardPc::edit(const std::function<void(card_model::Firmware&)>& change) {
    const std::string dir = pc_.machine().card_dir();
    struct card* card = card_create();
    card_load_state(card, dir.c_str()); // a PC whose card never ran keeps the default content
    change(card_model::firmware(card));
    const int saved = card_save_state(card, dir.c_str());
    // The card is destroyed before the save result is checked, so a failed save still frees it
    // before the exception.
    card_destroy(card);
    if (saved != 0)
        throw std::runtime_error("can't save the card state");
    win32::reset_process_state();
}

void CardPc::configure(const std::function<void(machine::Config&)>& change) {
    change(pc_.config());
    pc_.apply();
}

card_model::Text card_text(const std::string& utf8) {
    const std::string bytes = cp866(utf8);
    card_model::Text text{};
    // At most text.size() bytes are copied: longer text is cut, and shorter text leaves the
    // remaining bytes zero from the value-initialised field.
    std::copy_n(bytes.begin(), std::min(bytes.size(), text.size()), text.begin());
    return text;
}
