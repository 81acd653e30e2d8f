// The one simulated PC of a fuzz target's process.
#pragma once

#include "win32_testing.hpp"

#include <iostream>

inline const win32::TemporaryPc& fuzz_pc() {
    static const win32::TemporaryPc pc;
    return pc;
}

// The operations' messages on standard error are not what a fuzz run looks at.
inline void silence_messages() {
    std::cerr.setstate(std::ios::badbit);
}
