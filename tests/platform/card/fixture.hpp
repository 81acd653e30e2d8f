// A fresh card on a reset virtual clock for each test.
#pragma once

#include "card_model.h"
#include "card_state.hpp"
#include "host.hpp"
#include "vclock.h"

#include <gtest/gtest.h>

class CardTest : public ::testing::Test {
protected:
    ~CardTest() override { card_destroy(card); }

    card_model::Firmware& fw() { return card_model::firmware(card); }

    static struct card* fresh_card() {
        vclock_reset();
        return card_create();
    }

    struct card* card = fresh_card();
    host::Host host{card};
};
