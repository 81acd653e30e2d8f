// Loads arbitrary bytes as a FILETSIL list file; a list that loads is printed and saved again.
#include "file_list_db.h"
#include "fuzz_pc.hpp"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_pc().write('C', "lists/placeholder", "");
    silence_messages();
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
