// A command-mode session fed arbitrary lines, as a misbehaving front end might send them.
#include "fuzz_pc.hpp"
#include "icfiles_run.h"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_pc().write('C', "lists/a.fdb", "");
    fuzz_pc().write('D', "data/b.txt", "b");
    silence_messages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    IcfilesRun run;
    run_command_mode(run, in, out);
    return 0;
}
