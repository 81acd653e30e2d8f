// Loads arbitrary bytes as a FILETSIL list file; a list that loads is printed and saved again.
#include "file_list_db.h"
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
    fuzz_pc().write('C', "lists/placeholder", "");
    std::cerr.setstate(std::ios::badbit); // the load messages are not what is looked at
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_pc().write('C', "lists/input.fdb", std::string(reinterpret_cast<const char*>(data), size));
    FileListDb db;
    if (!db.load("C:\\lists\\input.fdb"))
        return 0;
    std::ostringstream out;
    print_db_text(out, db);
    print_db_csv(out, db);
    db.save("C:\\lists\\output.fdb");
    return 0;
}
