// A command-mode session fed arbitrary lines, as a misbehaving front end might send them.
#include "icfiles_run.h"
#include "win32_testing.hpp"

#include <cstdint>
#include <iostream>
#include <sstream>

namespace {

const win32::TemporaryPc& fuzz_pc() {
    static const win32::TemporaryPc pc;
    return pc;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_pc().write('C', "lists/a.fdb", "");
    fuzz_pc().write('D', "data/b.txt", "b");
    std::cerr.setstate(std::ios::badbit); // the operations' messages are not what is looked at
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    IcfilesRun run;
    run_command_mode(run, in, out);
    return 0;
}
