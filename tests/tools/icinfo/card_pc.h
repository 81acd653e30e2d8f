// A throw-away simulated PC whose card content a test sets before it runs icinfo.
#ifndef TESTS_ICINFO_CARD_PC_H
#define TESTS_ICINFO_CARD_PC_H

#include <card_state.hpp>
#include <win32_testing.hpp>

#include <functional>
#include <string>

class CardPc {
public:
    // Loads the card's state from the PC, lets change edit it and saves it back.
    void edit(const std::function<void(card_model::Firmware&)>& change);

    // Changes what the PC is (its Windows version, code pages...).
    void configure(const std::function<void(machine::Config&)>& change);

private:
    win32::TemporaryPc pc_;
};

// A card text field from UTF-8.
card_model::Text card_text(const std::string& utf8);

#endif
