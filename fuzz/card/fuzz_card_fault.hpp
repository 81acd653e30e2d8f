// A fault of the card for one fuzz input's requests, as the input chooses it: a command that goes
// unanswered or fails its check, data that breaks or never comes. Half the inputs have none.
// Where `lasting` allows, a fault may hit every issue of its command, and the controller may stay
// busy for good; else it hits the command's first issues only.
#pragma once

#include "card_sd.hpp"
#include "fuzz_input.hpp"

inline void add_card_fault(struct card* card, FuzzInput& in, bool lasting = true) {
    const uint8_t pick = in.byte();
    if (!(pick & 1))
        return;
    card_model::SdFault fault;
    fault.index = in.byte() % 64;
    fault.app = pick & 2;
    fault.kind = static_cast<card_model::SdFaultKind>(in.byte() % 9);
    if (!lasting && fault.kind == card_model::SdFaultKind::busy_stuck)
        fault.kind = card_model::SdFaultKind::no_response;
    fault.block = in.byte() % 8;
    fault.delay_ns = uint64_t{in.u16()} * 1000;
    fault.times = lasting ? in.byte() % 3 : 1 + in.byte() % 2;
    fault.skip = in.byte() % 3;
    card_model::sd_add_fault(card, fault);
}
