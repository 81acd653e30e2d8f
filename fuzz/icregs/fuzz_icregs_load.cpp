// Loads arbitrary bytes as a registry list file, then saves and prints what was read.
#include "registry_list_db.h"
#include "win32_testing.hpp"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// Kept in one static instance, so the simulated PC and the database outlive each input.
struct Pc {
    win32::TemporaryPc pc;
    RegistryListDb db;
};

Pc& pc() {
    static Pc instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Pc& state = pc();
    std::ofstream(state.pc.host('C', "fuzz.rdb"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Messages on standard error are muted while the input is loaded, printed and saved, until the
    // clear at the end.
    std::cerr.setstate(std::ios::failbit);
    if (state.db.load("C:\\fuzz.rdb")) {
        std::ostringstream out;
        state.db.sort();
        print_registry_db_text(out, state.db);
        print_registry_db_csv(out, state.db);
        state.db.save("C:\\saved.rdb");
        // The numbers are copied out first so that removing records does not change the sequence
        // being walked.
        std::vector<uint32_t> numbers;
        for (const auto& record : state.db.keys().records())
            numbers.push_back(record.number);
        for (uint32_t number : numbers)
            state.db.remove_record(number);
    }
    std::cerr.clear();
    return 0;
}
