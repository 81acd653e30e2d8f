/*
 * Runs icinfo in the test process, with "icinfo" as the program name before the given arguments,
 * and returns its status with what it wrote to out and to err.
 */
#include "run_icinfo.h"

#include <sstream>

#include "command_line.h"

IcinfoRun run_icinfo_with(const std::vector<std::string>& arguments) {
    std::vector<std::string> storage = {"icinfo"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // The char pointers point into storage's strings, which stay put because storage is not
    // changed after this; the list ends with the null entry that argv conventionally has.
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err};
    const int status = run_icinfo(static_cast<int>(storage.size()), argv.data(), console);
    return {status, out.str(), err.str()};
}
