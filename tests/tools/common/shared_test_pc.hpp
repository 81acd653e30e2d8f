// One simulated PC for a whole test program: the volume list is read once per process.
#pragma once

#include "test_pc.hpp"

inline const TestPc& shared_test_pc() {
    static const TestPc pc;
    return pc;
}
