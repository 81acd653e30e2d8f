// Feeds arbitrary lines to command mode over the default PC's registry.
#include "icregs_run.h"
#include "win32_testing.hpp"

#include <cstdint>
#include <iostream>
#include <sstream>

namespace {

win32::TemporaryPc& pc() {
    static win32::TemporaryPc instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::cerr.setstate(std::ios::failbit);
    {
        IcregsRun run;
        run_command_mode(run, in, out);
    }
    std::cerr.clear();
    return 0;
}
